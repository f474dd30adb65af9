#include "frontend/NetworkReceiverLookup.h"

#include "receiver/ReceiverSearch.h"

namespace {

Receiver* queryOverNetwork(const std::string& ip, int timeoutMs, int attempts)
{
    ReceiverSearch search;
    return search.queryReceiver(ip, timeoutMs, attempts);
}

void searchOverNetwork(std::list<Receiver*>& found)
{
    ReceiverSearch search;
    search.searchLocalSubnet(found);
}

const ReceiverLookup networkLookup = {queryOverNetwork, searchOverNetwork};

} // namespace

const ReceiverLookup& networkReceiverLookup()
{
    return networkLookup;
}

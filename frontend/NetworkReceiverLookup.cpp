/*
 * Exposes a static lookup table whose two functions each build a fresh ReceiverSearch per call,
 * one querying one address, the other searching the local subnet.
 */
#include "frontend/NetworkReceiverLookup.h"

#include "receiver/ReceiverSearch.h"

namespace {

Receiver* queryOverNetwork(const std::string& ip, int timeoutMs, int attempts)
{
    ReceiverSearch search;
    return search.queryReceiver(ip, timeoutMs, attempts);
}

int searchOverNetwork(std::list<Receiver*>& found)
{
    ReceiverSearch search;
    return search.searchLocalSubnet(found);
}

const ReceiverLookup networkLookup = {queryOverNetwork, searchOverNetwork};

} // namespace

const ReceiverLookup& networkReceiverLookup()
{
    return networkLookup;
}

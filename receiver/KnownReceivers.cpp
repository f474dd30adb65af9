#include "receiver/KnownReceivers.h"

#include "receiver/Receiver.h"

namespace {

// The one text `valueEquals` accepts for this value, when it accepts any
// (an unsupported parameter or one without a value matches nothing).
bool comparedText(Receiver* receiver, int id, std::string* text)
{
    *text = receiver->getValue(id, 0)->toString();
    return receiver->valueEquals(id, *text, 0);
}

} // namespace

void KnownReceivers::add(Receiver* receiver)
{
    std::string mac;
    std::string ip;
    if (comparedText(receiver, RECEIVER_MAC, &mac) && comparedText(receiver, RECEIVER_IP, &ip))
        keys_.emplace(std::move(mac), std::move(ip));
}

void KnownReceivers::add(Receiver* receiver, const std::string& heardMac, const std::string& heardIp)
{
    add(receiver);
    keys_.emplace(heardMac, heardIp);
}

bool KnownReceivers::contains(const std::string& mac, const std::string& ip) const
{
    return keys_.count(Key(mac, ip)) != 0;
}

#pragma once

#include <cstdint>
#include <list>
#include <string>

class Receiver;

// Finding receivers: listening for their status broadcasts on the local
// subnet, or asking one address for its status.
class ReceiverSearch {
public:
    ReceiverSearch();
    virtual ~ReceiverSearch();

    int statusPortCount();
    uint16_t statusPort(int i);
    int statusPortIndex(uint16_t port);
    int findFreeStatusPort(uint16_t* port);

    // A new receiver object (owned by the caller) for the receiver at `ip`,
    // or null when none answered or its model is unknown.
    Receiver* queryReceiver(const std::string& ip, int timeoutMs, int attempts);

    // Appends a new object (owned by the caller) for every receiver heard
    // that is not in `receivers` yet. Answers 1.
    int searchLocalSubnet(std::list<Receiver*>& receivers);

    Receiver* findReceiverInList(std::list<Receiver*>& receivers, const std::string& mac, const std::string& ip);
};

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

    // What searchLocalSubnet answers: the search ran until no new receiver
    // came, or a limit cut it short and the list may be incomplete.
    static constexpr int SEARCH_SETTLED = 1;
    static constexpr int SEARCH_TIME_LIMIT_REACHED = 2;
    static constexpr int SEARCH_RECEIVER_LIMIT_REACHED = 3;

    // Receivers that keep appearing (or one device that sends under ever new
    // MACs) would otherwise hold the search, and its memory, without end.
    static constexpr int SEARCH_TIME_LIMIT_SECONDS = 60;
    static constexpr int SEARCH_RECEIVER_LIMIT = 4096;

    // Appends a new object (owned by the caller) for every receiver heard
    // that is not in `receivers` yet, at most `maxReceivers` of them; ends at
    // the latest `maxSeconds` after it began.
    int searchLocalSubnet(std::list<Receiver*>& receivers, int maxSeconds = SEARCH_TIME_LIMIT_SECONDS,
        int maxReceivers = SEARCH_RECEIVER_LIMIT);

    Receiver* findReceiverInList(std::list<Receiver*>& receivers, const std::string& mac, const std::string& ip);
};

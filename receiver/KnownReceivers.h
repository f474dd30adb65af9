#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

class Receiver;

// The receivers a search knows already, keyed by MAC and address, so that
// telling whether a status datagram comes from one of them costs the same
// with thousands listed as with a few.
//
// A receiver is known by the MAC and address its object stores (what
// ReceiverSearch::findReceiverInList matches on) and, when the search made it,
// also by the MAC and address of the datagram it was made from: a model may
// store another MAC than the one the search read from its packet, or none at
// all (code 'v' makes a K40E, which takes its identity only from its own code
// 'f'). Without the second key such a receiver would be made anew from every
// broadcast.
class KnownReceivers {
public:
    // A receiver that was listed before the search began.
    void add(Receiver* receiver);
    // A receiver the search made from a datagram with this MAC and address.
    void add(Receiver* receiver, const std::string& heardMac, const std::string& heardIp);

    // Whether a datagram with this maker's MAC from this address comes from a
    // known receiver. The search only asks with both texts non-empty: it
    // passes over datagrams without a maker's MAC, and a sender's address
    // always has a dotted text.
    bool contains(const std::string& mac, const std::string& ip) const;

private:
    using Key = std::pair<std::string, std::string>;
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept
        {
            const size_t mac = std::hash<std::string>()(key.first);
            return mac ^ (std::hash<std::string>()(key.second) + 0x9e3779b97f4a7c15ull + (mac << 6) + (mac >> 2));
        }
    };

    std::unordered_set<Key, KeyHash> keys_;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One service of the broadcast's service list: its id (the program number)
// and the text the guide shows, "provider - name", with " (CA)" when the
// service is scrambled.
struct ServiceListEntry {
    uint16_t serviceId;
    std::string text;
};

// What one reply of the video receivers' service list carries: one section
// of the service description table of the tuned transport stream, and the
// number of sections the list has.
struct ServiceListReply {
    uint16_t sectionCount = 0;
    std::vector<ServiceListEntry> services;
};

// Reads a reply of `length` received bytes. The section and descriptor
// lengths come from the broadcast: the walk stays within the received bytes
// and ends at the first service whose entry or first descriptor does not fit,
// or whose first descriptor is not a service descriptor. Provider and service
// names keep at most 127 characters.
ServiceListReply readServiceListReply(const uint8_t* reply, size_t length);

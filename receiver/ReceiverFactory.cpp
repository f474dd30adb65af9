#include "receiver/ReceiverFactory.h"

#include "receiver/ByteReader.h"
#include "receiver/Receiver.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/K40D.h"
#include "receiver/families/K40E.h"
#include "receiver/families/K40H.h"
#include "receiver/families/K40M.h"
#include "receiver/families/K40NZ.h"
#include "receiver/families/K40Z.h"
#include "receiver/families/K40ZB.h"
#include "receiver/families/K40ZX.h"
#include "receiver/families/K60.h"
#include "receiver/families/K60D.h"
#include "receiver/families/K60E.h"
#include "receiver/families/K60F.h"
#include "receiver/families/K60G.h"
#include "receiver/families/K60H.h"
#include "receiver/families/K60M.h"
#include "receiver/families/K60N.h"
#include "receiver/families/KY80.h"
#include "receiver/standalone/K40N.h"
#include "receiver/standalone/K40R21.h"
#include "receiver/standalone/K40R3.h"
#include "receiver/standalone/K40T.h"
#include "receiver/standalone/K60T.h"
#include "receiver/standalone/K60W.h"
#include "receiver/standalone/L40.h"
#include "receiver/standalone/L40T.h"

namespace {

constexpr size_t kDeviceType = 32;
constexpr size_t kVersion = 33;
// The K40NZ reports itself with the K40Z's model byte; its DSP version
// (high nibble of the version byte) tells it apart.
constexpr uint8_t kK40NZDspVersion = 0x5;

// Where the families keep the receiver's MAC address, in the order they are
// tried: a packet may carry the maker's prefix in more than one place.
constexpr int kMacOffsets[] = { 48, 34, 4 };
const char kMakerPrefix[] = "02-14-37";

using Creator = Receiver* (*)(const uint8_t* packet);

template <class Model>
Receiver* create(const uint8_t* packet)
{
    return new Model(packet);
}

Receiver* createK40ZOrK40NZ(const uint8_t* packet)
{
    if ((ByteReader(packet, STATUS_PACKET_SIZE).u8At(kVersion) >> 4) == kK40NZDspVersion)
        return new K40NZ(packet);
    return new K40Z(packet);
}

struct ModelRow {
    uint8_t deviceType;
    Creator create;
};

// One row per device-type code the factory knows. Any other code makes no
// receiver.
const ModelRow kModels[] = {
    { '2', create<K40R21> },
    { '3', create<K40R3> },
    { '4', create<K40T> },
    { 'C', create<L40> },
    { 'D', create<L40T> },
    { 'U', create<K40N> },
    { 'f', create<K40E> },
    { 'g', create<K40D> },
    { 'h', create<K40ZB> },
    { 'i', createK40ZOrK40NZ },
    { 'j', create<K40M> },
    { 'k', create<K40H> },
    { 'l', create<K40ZX> },
    { 'p', create<K60> },
    { 'q', create<K60F> },
    { 'r', create<K60D> },
    { 's', create<K60E> },
    { 't', create<K60H> },
    { 'u', create<K60M> },
    // Also a K40E, though the object takes identity only from its own 'f'.
    { 'v', create<K40E> },
    { 'w', create<K60N> },
    { 'x', create<K60G> },
    { 0x90, create<KY80> },
    { 0x80, create<K60T> },
    { 0x82, create<K60W> },
};

} // namespace

const uint16_t ReceiverFactory::allowedStatusPorts[10] = {
    6516, 8309, 8565, 8821, 9077, 9333, 13429, 17525, 17781, 18037,
};

Receiver* ReceiverFactory::createReceiver(const uint8_t* packet, const std::string& ip, int statusPort)
{
    const uint8_t code = ByteReader(packet, STATUS_PACKET_SIZE).u8At(kDeviceType);
    Receiver* receiver = nullptr;
    for (const ModelRow& row : kModels)
        if (row.deviceType == code) {
            receiver = row.create(packet);
            break;
        }
    if (receiver == nullptr)
        return nullptr;
    if (!ip.empty())
        receiver->setCurrentValue(RECEIVER_IP, ip, 0);
    if (statusPort != 0)
        receiver->setCurrentValue(BROADCAST_STATUS_PORT, std::to_string(statusPort), 0);
    else
        receiver->setPollForStatus(true);
    return receiver;
}

std::string ReceiverFactory::macAddressFromReply(const uint8_t* packet)
{
    for (int offset : kMacOffsets) {
        std::string mac = macAddressText(packet, offset);
        if (mac.compare(0, sizeof kMakerPrefix - 1, kMakerPrefix) == 0)
            return mac;
    }
    return "";
}

std::string ReceiverFactory::macAddressText(const uint8_t* packet, int offset)
{
    uint8_t mac[6];
    ByteReader(packet, STATUS_PACKET_SIZE).bytesAt(static_cast<size_t>(offset), mac, sizeof mac);
    return macOut(mac);
}

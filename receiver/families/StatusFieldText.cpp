#include "receiver/families/StatusFieldText.h"

#include <cinttypes>
#include <cstdio>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"

namespace StatusFieldText {

std::string decimal(long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

std::string real(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

std::string errorRate(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", value);
    return text;
}

std::string bit(unsigned value, unsigned mask)
{
    return (value & mask) ? "1" : "0";
}

std::string counter(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

uint64_t counterAt(ByteReader& reader, size_t offset)
{
    return (uint64_t{reader.u16At(offset + 6)} << 48) | (uint64_t{reader.u16At(offset + 4)} << 32)
        | (uint64_t{reader.u16At(offset + 2)} << 16) | uint64_t{reader.u16At(offset)};
}

std::string addressAt(ByteReader& reader, size_t offset)
{
    uint8_t address[4];
    reader.bytesAt(offset, address, sizeof address);
    return addressOut(address);
}

std::string identityValue(int id, const uint8_t* packet, const IdentityLayout& layout)
{
    ByteReader reader(packet, layout.length);
    switch (id) {
    case DSP_VERSION:
        return decimal(reader.u8At(layout.version) >> 4);
    case DSP_REVISION:
        return decimal(reader.u8At(layout.version) & 0x0F);
    case CAM_VERSION:
        return decimal(reader.u8At(layout.camVersion));
    case CAM_REVISION:
        return decimal(reader.u8At(layout.camRevision) >> 4);
    case FPGA_VERSION:
        return decimal(reader.u8At(layout.fpgaVersion));
    case FPGA_REVISION:
        return decimal(reader.u8At(layout.fpgaRevision));
    case RECEIVER_MAC: {
        uint8_t mac[6];
        reader.bytesAt(layout.mac, mac, sizeof mac);
        return macOut(mac);
    }
    default:
        return "";
    }
}

std::string carrierFrequency(int megahertz, int offsetKhz)
{
    char text[48];
    std::snprintf(text, sizeof text, offsetKhz > 0 ? "%d MHz (+%d kHz)" : "%d MHz (%d kHz)", megahertz, offsetKhz);
    return text;
}

std::string signalDbm(bool locked, int levelDbm)
{
    if (!locked)
        return "-100";
    return levelDbm <= 4 ? decimal(levelDbm) : "100";
}

std::string signalPercent(bool locked, int levelDbm)
{
    if (!locked)
        return "0.0";
    if (levelDbm <= -75)
        return real(0);
    if (levelDbm <= -25)
        return real(2 * levelDbm + 150);
    return real(101);
}

} // namespace StatusFieldText

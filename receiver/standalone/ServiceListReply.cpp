#include "receiver/standalone/ServiceListReply.h"

#include <algorithm>
#include <cctype>

#include "receiver/ByteReader.h"

namespace {

// The reply: the embedded section's length (its 3-byte header included) and
// the section count, then the section itself.
constexpr size_t kSectionLength = 8;   // u16, bytes; 0 = no services
constexpr size_t kSectionCount = 12;   // u16
constexpr size_t kSection = 14;
// Within the section: 11 header bytes before the service loop, a 4-byte CRC
// after it.
constexpr size_t kSectionHeader = 11;
constexpr size_t kSectionCrc = 4;

// One service entry: id, a byte not read, the free-CA bit and the descriptor
// loop length over 12 bits, then the descriptors.
constexpr size_t kServiceId = 0;
constexpr size_t kLoopLengthHigh = 3;
constexpr size_t kLoopLengthLow = 4;
constexpr size_t kServiceHeader = 5;
constexpr uint8_t kFreeCaBit = 0x10;

// The service descriptor: tag, length, service type, then two names each
// behind its length byte.
constexpr uint8_t kServiceDescriptorTag = 0x48;
constexpr size_t kDescriptorProviderLength = 3;

// The receivers' name buffers hold 127 characters and a terminator.
constexpr size_t kNameCharacters = 127;

enum class NameRule { Provider, Service };

// Copies a name of `count` bytes at `offset`, as far as it lies before `end`:
// 7-bit characters only, and for a service name only printable ones (the
// broadcast's control codes select character tables we do not apply).
std::string readName(ByteReader& reader, size_t offset, size_t count, size_t end, NameRule rule)
{
    std::string name;
    for (size_t i = 0; i < count && offset + i < end && name.size() < kNameCharacters; ++i) {
        const uint8_t c = reader.u8At(offset + i);
        if (c >= 0x80)
            continue;
        if (rule == NameRule::Service && !std::isprint(c))
            continue;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

} // namespace

ServiceListReply readServiceListReply(const uint8_t* reply, size_t length)
{
    ServiceListReply result;
    ByteReader reader(reply, length);
    result.sectionCount = reader.u16At(kSectionCount);
    const size_t sectionLength = reader.u16At(kSectionLength);
    if (!reader.ok() || sectionLength < kSectionHeader + kSectionCrc)
        return result;

    const size_t loopStart = kSection + kSectionHeader;
    const size_t loopEnd = std::min(loopStart + sectionLength - kSectionHeader - kSectionCrc, length);
    size_t at = loopStart;
    while (at + kServiceHeader <= loopEnd) {
        const uint16_t serviceId = reader.u16At(at + kServiceId);
        const uint8_t flags = reader.u8At(at + kLoopLengthHigh);
        const size_t loopLength = (static_cast<size_t>(flags & 0x0F) << 8) | reader.u8At(at + kLoopLengthLow);
        const size_t descriptors = at + kServiceHeader;
        const size_t descriptorsEnd = descriptors + loopLength;
        if (descriptorsEnd > loopEnd)
            break;

        std::string provider;
        std::string name;
        if (loopLength != 0) {
            if (reader.u8At(descriptors) != kServiceDescriptorTag || loopLength < 2)
                break;
            const size_t descriptorEnd = std::min(descriptors + 2 + reader.u8At(descriptors + 1), descriptorsEnd);
            size_t field = descriptors + kDescriptorProviderLength;
            if (field < descriptorEnd) {
                const size_t providerLength = reader.u8At(field);
                provider = readName(reader, field + 1, providerLength, descriptorEnd, NameRule::Provider);
                field += 1 + providerLength;
            }
            if (field < descriptorEnd) {
                const size_t nameLength = reader.u8At(field);
                name = readName(reader, field + 1, nameLength, descriptorEnd, NameRule::Service);
            }
        }
        std::string text = provider + " - " + name;
        if (flags & kFreeCaBit)
            text += " (CA)";
        result.services.push_back({serviceId, text});
        at = descriptorsEnd;
    }
    return result;
}

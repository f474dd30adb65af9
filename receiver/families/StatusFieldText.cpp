/*
 * Turns the raw bytes of a receiver status packet into the text each parameter shows. Small
 * formatters build the strings, and readers take words, counters and addresses out of a
 * ByteReader. fieldText walks a family's StatusField table to pick the reader and formatter for an
 * id, and identityValue builds such a table from an IdentityLayout. The signal, frequency,
 * code-rate and carrier-to-noise helpers turn decoded numbers into the shared display forms.
 */
#include "receiver/families/StatusFieldText.h"

#include <cinttypes>
#include <cmath>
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
    // Example: the word 0x0001 at offset and 0x0002 at offset+2, with the other two words 0, give
    // 0x20001, that is 131073.
    return (uint64_t{reader.u16At(offset + 6)} << 48) | (uint64_t{reader.u16At(offset + 4)} << 32)
        | (uint64_t{reader.u16At(offset + 2)} << 16) | uint64_t{reader.u16At(offset)};
}

std::string addressAt(ByteReader& reader, size_t offset)
{
    uint8_t address[4];
    reader.bytesAt(offset, address, sizeof address);
    return addressOut(address);
}

std::string wordEntryAt(ByteReader& reader, size_t offset, int count, int index)
{
    // The index is checked before the offset is formed, so a negative or too large index never
    // reaches the reader.
    if (index < 0 || index >= count)
        return "0";
    return decimal(reader.u16At(offset + 2 * static_cast<size_t>(index)));
}

std::optional<std::string> fieldText(ByteReader& reader, const StatusField* fields, size_t count, int id,
                                     CounterReader readCounter)
{
    // A linear scan in which the first row with a matching id decides, so a later duplicate row is
    // never read. When no row matches, the scan falls through to nullopt.
    for (size_t i = 0; i < count; ++i) {
        const StatusField& field = fields[i];
        if (field.id != id)
            continue;
        switch (field.form) {
        case FieldForm::kWord:
            return decimal(reader.u16At(field.offset));
        case FieldForm::kByte:
            return decimal(reader.u8At(field.offset));
        case FieldForm::kHighNibble:
            // Example: the byte 0x37 gives 3 here and 7 as a low nibble.
            return decimal(reader.u8At(field.offset) >> 4);
        case FieldForm::kLowNibble:
            return decimal(reader.u8At(field.offset) & 0x0F);
        case FieldForm::kWordFlag:
            return reader.u16At(field.offset) != 0 ? "1" : "0";
        case FieldForm::kBit:
            return bit(reader.u8At(field.offset), field.mask);
        case FieldForm::kWholeMegahertz:
            // Integer division truncates, so 12345 (1234.5 MHz) reads as 1234.
            return decimal(reader.u16At(field.offset) / 10);
        case FieldForm::kCounter:
            return counter(readCounter(reader, field.offset));
        case FieldForm::kAddress:
            return addressAt(reader, field.offset);
        case FieldForm::kMac: {
            uint8_t mac[6];
            reader.bytesAt(field.offset, mac, sizeof mac);
            return macOut(mac);
        }
        }
    }
    return std::nullopt;
}

std::string identityValue(int id, const uint8_t* packet, const IdentityLayout& layout)
{
    // The table is built on each call from the layout. DSP version and revision are the two halves
    // of one byte. RF_FIRMWARE_VERSION has no row, so value_or turns it into "".
    const StatusField fields[] = {
        {DSP_VERSION, FieldForm::kHighNibble, layout.version},
        {DSP_REVISION, FieldForm::kLowNibble, layout.version},
        {CAM_VERSION, FieldForm::kByte, layout.camVersion},
        {CAM_REVISION, FieldForm::kHighNibble, layout.camRevision},
        {FPGA_VERSION, FieldForm::kByte, layout.fpgaVersion},
        {FPGA_REVISION, FieldForm::kByte, layout.fpgaRevision},
        {RECEIVER_MAC, FieldForm::kMac, layout.mac},
    };
    ByteReader reader(packet, layout.length);
    return fieldText(reader, fields, id).value_or("");
}

std::string carrierFrequency(int megahertz, int offsetKhz)
{
    char text[48];
    // A negative offset keeps its own minus sign from %d, and zero prints as "(0 kHz)". Example:
    // 1200 and -250 give "1200 MHz (-250 kHz)".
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
    // Locked results go through real and so carry six decimals, unlike the literal "0.0". Example:
    // -50 dBm gives 2*-50+150 = 50, printed "50.000000"; -25 gives 100, and anything above it
    // jumps to 101.
    if (levelDbm <= -75)
        return real(0);
    if (levelDbm <= -25)
        return real(2 * levelDbm + 150);
    return real(101);
}

int viterbiRate(unsigned index)
{
    static const struct {
        unsigned index;
        int viterbiRate;
    } rates[] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {6, 7}};
    // Indexes 3 and 5 have no row and yield 0.
    for (const auto& row : rates)
        if (row.index == index)
            return row.viterbiRate;
    return 0;
}

float decimalErrorRateAt(ByteReader& reader, size_t offset)
{
    // Example: the bytes 01 86 A0 08 give a mantissa of 100000 over 10^8, a rate of 1e-3.
    const uint32_t mantissa = (uint32_t{reader.u8At(offset)} << 16) | (uint32_t{reader.u8At(offset + 1)} << 8)
        | reader.u8At(offset + 2);
    return static_cast<float>(mantissa / std::pow(10.0, reader.u8At(offset + 3)));
}

std::string carrierToNoiseFromErrorRate(float rate)
{
    // 1e-8 itself rounds to just below 1e-8 in single precision.
    if (static_cast<double>(rate) < 1e-8)
        return "50.0";
    if (static_cast<double>(rate) > 0.01)
        return "0.0";
    // Example: a rate near 1e-4 gives 4 + 0.625*4 = 6.5, printed "6.500000".
    return real(static_cast<float>(4.0 - 0.625 * std::log10(static_cast<double>(rate))));
}

} // namespace StatusFieldText

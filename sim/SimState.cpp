/*
 * Guards a receiver's state and writes the identity fields that status packets share. snapshot,
 * value and setValue each take the mutex for one copy or write, while the header's Access holds it
 * across several steps. putStatusIdentity writes the model byte, version byte and MAC at fixed
 * offsets, and parseSimMac turns MAC text into six bytes.
 */
#include "sim/SimState.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "receiver/ByteWriter.h"

namespace {

constexpr size_t kStatusModelByte = 32;
constexpr size_t kStatusVersionByte = 33;
constexpr size_t kStatusMac = 34;

} // namespace

SimStateData SimState::snapshot() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return data_;
}

std::string SimState::value(int id) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = data_.values.find(id);
    // An id that was never set reads as an empty string.
    return found == data_.values.end() ? std::string() : found->second;
}

void SimState::setValue(int id, const std::string& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    data_.values[id] = text;
}

void putStatusIdentity(ByteWriter& out, const SimStateData& state)
{
    out.seek(kStatusModelByte);
    out.putU8(state.modelByte);
    out.seek(kStatusVersionByte);
    out.putU8(state.versionByte);
    out.seek(kStatusMac);
    out.putBytes(state.mac.data(), state.mac.size());
}

bool parseSimMac(const std::string& text, std::array<uint8_t, 6>* mac)
{
    // 17 characters: six two-digit octets with five separators between them, which may mix '-' and
    // ':'.
    if (text.size() != 17)
        return false;
    std::array<uint8_t, 6> parsed;
    for (size_t i = 0; i < 6; ++i) {
        const char octet[3] = {text[i * 3], text[i * 3 + 1], '\0'};
        if (!std::isxdigit(static_cast<unsigned char>(octet[0])) || !std::isxdigit(static_cast<unsigned char>(octet[1])))
            return false;
        if (i < 5 && text[i * 3 + 2] != '-' && text[i * 3 + 2] != ':')
            return false;
        parsed[i] = static_cast<uint8_t>(std::strtoul(octet, nullptr, 16));
    }
    *mac = parsed;
    return true;
}

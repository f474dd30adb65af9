#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// What a simulated receiver knows about itself: identity, credentials and
// the values its messages read and write. Model code reads and writes it
// on the serving thread; tests read and change it from theirs.
struct SimStateData {
    std::string address = "127.0.0.2";
    std::array<uint8_t, 6> mac = {{0x02, 0x14, 0x37, 0x00, 0x00, 0x01}};
    std::string password;
    uint8_t modelByte = 0;
    uint8_t versionByte = 0;
    uint16_t statusPort = 6516; // where the periodic status goes
    // Parameter values by ReceiverParameter id, as text.
    std::map<int, std::string> values;
};

class SimState {
public:
    // Holds the lock for as long as it lives.
    class Access {
    public:
        Access(std::mutex& mutex, SimStateData& data) : lock_(mutex), data_(data) {}
        SimStateData* operator->() { return &data_; }
        SimStateData& operator*() { return data_; }

    private:
        std::unique_lock<std::mutex> lock_;
        SimStateData& data_;
    };

    Access lock() { return Access(mutex_, data_); }
    SimStateData snapshot() const;

    std::string value(int id) const;
    void setValue(int id, const std::string& text);

private:
    mutable std::mutex mutex_;
    SimStateData data_;
};

// A value a stand-in starts with, by ReceiverParameter id.
struct SimValue {
    int id;
    const char* text;
};

// Stores each of them over what the state holds.
template <size_t Count>
void storeValues(SimStateData& state, const SimValue (&values)[Count])
{
    for (const SimValue& value : values)
        state.values[value.id] = value.text;
}

class ByteWriter;

// The model byte at 32, the version byte at 33 and the MAC at 34 to 39: where
// every receiver that takes commands keeps its identity in its status packet.
void putStatusIdentity(ByteWriter& out, const SimStateData& state);

// "02-14-37-00-00-01" (or with ':'); false for anything else.
bool parseSimMac(const std::string& text, std::array<uint8_t, 6>* mac);

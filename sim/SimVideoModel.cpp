/*
 * Simulates a K60 video receiver on top of a SimK60Model. The status comes from the family and is
 * cut to 136 bytes. handleDatagram passes the tuner, network, reboot and password ports to the
 * family. It answers the forwarding, program-table, service-list and factory-reset ports itself,
 * once the digest check passes. The tables behind those ports are members guarded by mutex_, so
 * tests can read or replace them through the public getters and setters while the serving thread
 * answers. Service lists are turned into SDT bytes by simServiceSection and stored raw, together
 * with the section count that replies claim.
 */
#include "sim/SimVideoModel.h"

#include <algorithm>
#include <cstring>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"

namespace {

// The 136-byte status: the K60 family's, cut short before the CA program status.
constexpr size_t kStatusLength = 136;

// --- the tables, in the group messages' form ---
constexpr size_t kTrailer = SimGroupProtocol::TRAILER_LENGTH;
constexpr uint16_t kTypeRead = SimGroupProtocol::TYPE_READ;
constexpr uint16_t kTypeWrite = SimGroupProtocol::TYPE_WRITE;

// Forwarding table: type, mode, stream destination, 12 entries of 8 bytes.
constexpr size_t kForwardingMode = 2;
// Byte offset of forwarding entry 0 in the table; 12 entries of 8 bytes then end at offset 106,
// inside the 128-byte table.
constexpr size_t kForwardingEntries = 10;
// Each entry holds the program number at +0, the IPv4 address bytes at +2 and the port at +6.
constexpr size_t kForwardingEntrySize = 8;

constexpr size_t kProgramRequestLength = 24;
// A program entry has eight 16-bit words at 0-15, up to 16 audio PIDs at 16-47 and 16 four-byte
// language slots at 48-111, which makes 112 bytes.
constexpr size_t kProgramEntrySize = 112;
constexpr size_t kProgramEntries = 12;
constexpr size_t kProgramAudioPids = 16;
constexpr size_t kProgramAudioLanguages = 48;

constexpr size_t kServiceRequestLength = 26;
constexpr uint16_t kSdtActual = 0x42;
// Reply: section length at 8, section count at 12, the section from 14.
constexpr size_t kReplySectionLength = 8;
// The reply header also holds the table id at 0 and the section number at 2, as answerServiceList
// writes them.
constexpr size_t kReplySectionCount = 12;
constexpr size_t kReplySection = 14;

constexpr size_t kFactoryResetLength = 26;

// Wraps one datagram as the only reply.
SimResponse reply(std::vector<uint8_t> bytes)
{
    SimResponse response;
    response.replies.push_back(std::move(bytes));
    return response;
}

// A few programs on the air: two forwarded by default, one scrambled.
const std::vector<SimProgram>& defaultPrograms()
{
    // Built once; the constructor copies it into programs_, so setPrograms never changes these
    // defaults. Fields run: number, scrambled, CA system, PMT PID, PMT version, stream type, video
    // PID, PCR PID, audio streams.
    static const std::vector<SimProgram> programs = {
        {101, 0, 0, 0x100, 3, 2, 0x101, 0x101, {{0x102, "eng", 0}, {0x103, "deu", 3}}},
        {102, 1, 0x0B00, 0x200, 1, 27, 0x201, 0x201, {{0x202, "fra", 1}}},
        {40000, 0, 0, 0x300, 0, 2, 0x301, 0x302, {}},
    };
    return programs;
}

// The default service list: a scrambled service, control bytes in the names,
// an empty descriptor loop, then a section without services.
std::vector<std::vector<SimService>> defaultServices()
{
    // The second, empty section makes the list two sections long, so each section says
    // last_section_number 1.
    return {
        {
            {101, "Sat", "News", false},
            {102, "Sat", "Movies", true},
            {103, std::string("\x05Sat", 4), std::string("\x05Sport\x07", 7), false},
            {40000, "", "", true, true},
        },
        {},
    };
}

} // namespace

std::vector<uint8_t> simServiceSection(const std::vector<SimService>& services, uint8_t sectionNumber,
                                       uint8_t lastSectionNumber)
{
    std::vector<uint8_t> loop;
    for (const SimService& service : services) {
        std::vector<uint8_t> descriptor;
        // With noDescriptors the descriptor stays empty and the service is written with a loop
        // length of 0.
        if (!service.noDescriptors) {
            descriptor.push_back(0x48);
            // The descriptor length counts what follows it: the type byte, the two string-length
            // bytes and both strings. For "Sat" and "News" it is 3 + 3 + 4 = 10, or 12 bytes with
            // tag and length.
            descriptor.push_back(static_cast<uint8_t>(3 + service.provider.size() + service.name.size()));
            descriptor.push_back(0x01); // digital television
            descriptor.push_back(static_cast<uint8_t>(service.provider.size()));
            descriptor.insert(descriptor.end(), service.provider.begin(), service.provider.end());
            descriptor.push_back(static_cast<uint8_t>(service.name.size()));
            descriptor.insert(descriptor.end(), service.name.begin(), service.name.end());
        }
        loop.push_back(static_cast<uint8_t>(service.id >> 8));
        loop.push_back(static_cast<uint8_t>(service.id));
        loop.push_back(0xFC); // reserved bits, no EIT
        // Running (4), free_CA_mode, the high bits of the loop length.
        loop.push_back(static_cast<uint8_t>(0x80 | (service.scrambled ? 0x10 : 0) | ((descriptor.size() >> 8) & 0x0F)));
        // The low 8 bits of the descriptor loop length; the high 4 bits went into the byte before.
        loop.push_back(static_cast<uint8_t>(descriptor.size()));
        loop.insert(loop.end(), descriptor.begin(), descriptor.end());
    }
    // section_length counts what follows it: 8 header bytes, the loop, the CRC.
    const size_t sectionLength = 8 + loop.size() + 4;
    // The table id and the two length bytes are not counted in section_length, so the whole vector
    // is sectionLength + 3 bytes: an empty section gives 12 + 3 = 15.
    std::vector<uint8_t> section = {
        static_cast<uint8_t>(kSdtActual),
        static_cast<uint8_t>(0xF0 | ((sectionLength >> 8) & 0x0F)),
        static_cast<uint8_t>(sectionLength),
        0x04, 0x01,               // transport stream id
        0xC1,                     // version 0, current
        sectionNumber,
        lastSectionNumber,
        0x00, 0x55,               // original network id
        0xFF,                     // reserved
    };
    section.insert(section.end(), loop.begin(), loop.end());
    section.insert(section.end(), 4, 0); // the CRC is not checked
    return section;
}

// forwarding_ starts as 128 zero bytes, so the mode and every entry not set below read as 0.
SimVideoModel::SimVideoModel(const char* name, uint8_t modelByte)
    : name_(name), modelByte_(modelByte), family_(name, modelByte, {}), forwarding_(FORWARDING_LENGTH, 0),
      programs_(defaultPrograms())
{
    // Two programs forwarded, one data program.
    setForwardingEntry(0, {101, "127.0.0.1", 5000});
    setForwardingEntry(1, {102, "127.0.0.1", 5002});
    setForwardingEntry(2, {103, "0.0.0.0", 0});
    // Stored as sections 0 and 1, with a claimed count of 2.
    const std::vector<std::vector<SimService>> services = defaultServices();
    setServiceSections(services);
}

std::vector<uint16_t> SimVideoModel::commandPorts() const
{
    return SimDeviceMessages::commandPorts();
}

void SimVideoModel::initState(SimStateData& state) const
{
    // The family fills its fields first; the model and version bytes then overwrite the family's
    // values.
    family_.initState(state);
    state.modelByte = modelByte_;
    state.versionByte = 0x31; // DSP 3.1
}

std::vector<uint8_t> SimVideoModel::statusPacket(const SimStateData& state)
{
    // Every field at the place the family's status has it.
    std::vector<uint8_t> packet = family_.statusPacket(state);
    // resize keeps the first 136 bytes and would zero-pad a shorter packet.
    packet.resize(kStatusLength);
    return packet;
}

SimResponse SimVideoModel::handleDatagram(const SimRequest& request, SimState& state)
{
    // Checked before dispatch, so silencing a family port also stops its answers.
    if (isSilent(request.port))
        return SimResponse();
    switch (request.port) {
    case SimDeviceMessages::NETWORK_PORT:
    case SimDeviceMessages::TUNER_PORT:
    case SimDeviceMessages::REBOOT_PORT:
    case SimGroupProtocol::PASSWORD_PORT:
        // These go to family_ as they are; the digest check below covers only the four ports this
        // class answers.
        return family_.handleDatagram(request, state);
    case FORWARDING_PORT:
    case PROGRAM_TABLE_PORT:
    case SERVICE_LIST_PORT:
    case FACTORY_RESET_PORT:
        break;
    default:
        return SimResponse(); // the family's table groups: these receivers have none
    }
    // The digest is checked against a snapshot of the receiver state; a failed check gets no reply
    // at all.
    if (!SimDeviceMessages::isAuthentic(state.snapshot(), request.data, request.length))
        return SimResponse();
    // Only the four ports listed above reach here, so the default case is the factory-reset port.
    switch (request.port) {
    case FORWARDING_PORT:
        return answerForwarding(request);
    case PROGRAM_TABLE_PORT:
        return answerProgramTable(request);
    case SERVICE_LIST_PORT:
        return answerServiceList(request);
    default:
        return answerFactoryReset(request);
    }
}

SimResponse SimVideoModel::answerForwarding(const SimRequest& request)
{
    // Reads and writes both must be exactly 128 bytes; any other length is ignored.
    if (request.length != FORWARDING_LENGTH)
        return SimResponse();
    const uint16_t type = ByteReader(request.data, request.length).u16At(0);
    std::lock_guard<std::mutex> guard(mutex_);
    if (type == kTypeRead) {
        // The reply is built from a copy, so marking its type leaves the stored table unchanged.
        std::vector<uint8_t> table = forwarding_;
        table[1] = kTypeRead;
        return reply(table);
    }
    if (type != kTypeWrite)
        return SimResponse();
    // A write replaces bytes 2 up to the trailer, which are the mode and the entries; the stored
    // type field and trailer stay as they were, and the reply echoes the whole request.
    std::copy(request.data + 2, request.data + FORWARDING_LENGTH - kTrailer, forwarding_.begin() + 2);
    return reply(std::vector<uint8_t>(request.data, request.data + request.length));
}

SimResponse SimVideoModel::answerProgramTable(const SimRequest& request)
{
    if (request.length != kProgramRequestLength || ByteReader(request.data, request.length).u16At(0) != kTypeRead)
        return SimResponse();
    // All 12 slots are always sent; slots without a program stay zero.
    std::vector<uint8_t> table(kProgramEntrySize * kProgramEntries, 0);
    std::lock_guard<std::mutex> guard(mutex_);
    // Programs beyond the twelfth are left out.
    for (size_t k = 0; k < programs_.size() && k < kProgramEntries; ++k) {
        const SimProgram& program = programs_[k];
        ByteWriter out(table.data() + kProgramEntrySize * k, kProgramEntrySize);
        for (uint16_t word : {program.number, program.scrambled, program.caSystemId, program.pmtPid,
                              program.pmtVersion, program.streamType, program.videoPid, program.pcrPid})
            out.putU16(word);
        // Audio stream a has its PID at 16 + 2a, its language at 48 + 4a and its type byte after
        // that. For a = 1 the PID is at 18, "deu" at 52-54 and the type at 55.
        for (size_t a = 0; a < program.audio.size() && a < 16; ++a) {
            out.seek(kProgramAudioPids + 2 * a);
            out.putU16(program.audio[a].pid);
            out.seek(kProgramAudioLanguages + 4 * a);
            for (size_t c = 0; c < 3; ++c)
                out.putU8(c < program.audio[a].language.size() ? static_cast<uint8_t>(program.audio[a].language[c]) : 0);
            out.putU8(program.audio[a].type);
        }
    }
    return reply(table);
}

SimResponse SimVideoModel::answerServiceList(const SimRequest& request)
{
    ByteReader in(request.data, request.length);
    if (request.length != kServiceRequestLength || in.u16At(0) != kSdtActual)
        return SimResponse();
    const uint16_t section = in.u16At(2);
    std::lock_guard<std::mutex> guard(mutex_);
    const std::vector<uint8_t> empty;
    // A section number past the stored sections still gets a reply: a 14-byte header with a length
    // of 0 and no section bytes.
    const std::vector<uint8_t>& bytes = section < sections_.size() ? sections_[section] : empty;
    std::vector<uint8_t> answer(kReplySection + bytes.size(), 0);
    ByteWriter out(answer.data(), answer.size());
    out.putU16(kSdtActual);
    out.putU16(section);
    out.seek(kReplySectionLength);
    // The section's own length field says how long it is; a raw section may lie.
    const size_t sectionLength = bytes.size() >= 3 ? (((bytes[1] & 0x0F) << 8) | bytes[2]) + 3 : 0;
    out.putU16(static_cast<uint16_t>(sectionLength));
    out.seek(kReplySectionCount);
    // The claimed count is whatever was set, which may differ from sections_.size().
    out.putU16(claimedSections_);
    // Raw bytes are appended as stored, even when their length field disagrees with their size.
    out.putBytes(bytes.data(), bytes.size());
    return reply(answer);
}

SimResponse SimVideoModel::answerFactoryReset(const SimRequest& request)
{
    // The request must be exactly 26 bytes and start with the guard bytes from the loaded protocol
    // settings, compared over the guard array's size.
    const uint8_t* guard = protocolSettings().factoryResetGuard;
    if (request.length != kFactoryResetLength
        || std::memcmp(request.data, guard, sizeof protocolSettings().factoryResetGuard) != 0)
        return SimResponse();
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the count changes; the tables are not reset.
    ++factoryResets_;
    return reply(std::vector<uint8_t>(request.data, request.data + request.length));
}

std::vector<SimVideoModel::Forwarding> SimVideoModel::forwardingEntries() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    ByteReader in(forwarding_.data(), forwarding_.size());
    std::vector<Forwarding> entries;
    for (size_t i = 0; i < FORWARDING_ENTRIES; ++i) {
        // Entry i starts at 10 + 8i; entry 2, for instance, has its program at 26, its address at
        // 28-31 and its port at 32.
        const size_t at = kForwardingEntries + kForwardingEntrySize * i;
        uint8_t address[4];
        in.bytesAt(at + 2, address, sizeof address);
        entries.push_back({in.u16At(at), addressOut(address), in.u16At(at + 6)});
    }
    return entries;
}

uint16_t SimVideoModel::forwardingMode() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The mode word sits at offset 2 of the table.
    return ByteReader(forwarding_.data(), forwarding_.size()).u16At(kForwardingMode);
}

void SimVideoModel::setForwardingEntry(size_t index, const Forwarding& entry)
{
    // An index of 12 or more is ignored without notice.
    if (index >= FORWARDING_ENTRIES)
        return;
    std::lock_guard<std::mutex> guard(mutex_);
    ByteWriter out(forwarding_.data(), forwarding_.size());
    out.seek(kForwardingEntries + kForwardingEntrySize * index);
    out.putU16(entry.program);
    uint8_t address[4];
    addressIn(entry.address, address);
    out.putBytes(address, sizeof address);
    out.putU16(entry.port);
}

void SimVideoModel::setPrograms(const std::vector<SimProgram>& programs)
{
    std::lock_guard<std::mutex> guard(mutex_);
    programs_ = programs;
}

void SimVideoModel::setServiceSections(const std::vector<std::vector<SimService>>& sections)
{
    std::vector<std::vector<uint8_t>> raw;
    // A list of n sections numbers them 0 to n-1, and each one carries n-1 as the last number; an
    // empty list gives 0.
    const uint8_t last = static_cast<uint8_t>(sections.empty() ? 0 : sections.size() - 1);
    for (size_t s = 0; s < sections.size(); ++s)
        raw.push_back(simServiceSection(sections[s], static_cast<uint8_t>(s), last));
    setRawSections(raw, static_cast<uint16_t>(sections.size()));
}

void SimVideoModel::setRawSections(const std::vector<std::vector<uint8_t>>& sections, uint16_t claimedCount)
{
    std::lock_guard<std::mutex> guard(mutex_);
    sections_ = sections;
    claimedSections_ = claimedCount;
}

void SimVideoModel::setSilent(uint16_t port, bool silent)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Every copy of the port is removed first, so repeated calls leave at most one entry and false
    // clears it.
    silentPorts_.erase(std::remove(silentPorts_.begin(), silentPorts_.end(), port), silentPorts_.end());
    if (silent)
        silentPorts_.push_back(port);
}

bool SimVideoModel::isSilent(uint16_t port) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return std::find(silentPorts_.begin(), silentPorts_.end(), port) != silentPorts_.end();
}

int SimVideoModel::factoryResets() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return factoryResets_;
}

template <uint8_t ModelByte>
std::unique_ptr<SimModel> createSimVideoModel()
{
    // 0x82 plays "k60w"; any other byte plays "k60t".
    return std::unique_ptr<SimModel>(new SimVideoModel(ModelByte == 0x82 ? "k60w" : "k60t", ModelByte));
}

// Only these two model bytes are instantiated, since the template body is defined in this file
// alone.
template std::unique_ptr<SimModel> createSimVideoModel<0x80>();
template std::unique_ptr<SimModel> createSimVideoModel<0x82>();

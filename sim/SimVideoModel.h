#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimK60Model.h"
#include "sim/SimModel.h"

// One audio stream of a program the simulated video receiver reports.
struct SimAudioStream {
    uint16_t pid;
    std::string language; // up to 3 characters
    uint8_t type;
};

// One program of the receiver's program table (what it took from the PMT).
struct SimProgram {
    uint16_t number;
    uint16_t scrambled;
    uint16_t caSystemId;
    uint16_t pmtPid;
    uint16_t pmtVersion;
    uint16_t streamType;
    uint16_t videoPid;
    uint16_t pcrPid;
    std::vector<SimAudioStream> audio; // up to 16
};

// One service of the broadcast's service list.
struct SimService {
    uint16_t id;
    std::string provider; // raw bytes; control codes stay
    std::string name;
    bool scrambled;
    bool noDescriptors = false; // an empty descriptor loop
};

// A K60 video receiver (K60T model byte 0x80, K60W 0x82): the 136-byte
// status, the video-forwarding table on 39315 (its read request is also the
// login), the program table on 39314, the service list on 39318 one section
// per request, the factory reset on 39317; the tuner, network, reboot and
// password messages as the K60 family takes them. Every message must carry
// the digest under the receiver's MAC and password, or it goes unanswered.
class SimVideoModel : public SimModel {
public:
    static constexpr uint16_t FORWARDING_PORT = 39315;
    static constexpr uint16_t PROGRAM_TABLE_PORT = 39314;
    static constexpr uint16_t SERVICE_LIST_PORT = 39318;
    static constexpr uint16_t FACTORY_RESET_PORT = 39317;
    static constexpr size_t FORWARDING_LENGTH = 128;
    static constexpr size_t FORWARDING_ENTRIES = 12;

    SimVideoModel(const char* name, uint8_t modelByte);

    const char* name() const override { return name_; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

    // One forwarding entry as the receiver holds it.
    struct Forwarding {
        uint16_t program;
        std::string address;
        uint16_t port;
    };
    std::vector<Forwarding> forwardingEntries() const;
    uint16_t forwardingMode() const;
    void setForwardingEntry(size_t index, const Forwarding& entry);

    void setPrograms(const std::vector<SimProgram>& programs);
    // The service list, one vector per section.
    void setServiceSections(const std::vector<std::vector<SimService>>& sections);
    // Sections given as raw SDT bytes (malformed ones included) and the
    // section count the replies claim.
    void setRawSections(const std::vector<std::vector<uint8_t>>& sections, uint16_t claimedCount);
    // A port whose messages are taken but never answered.
    void setSilent(uint16_t port, bool silent);
    int factoryResets() const;

private:
    SimResponse answerForwarding(const SimRequest& request);
    SimResponse answerProgramTable(const SimRequest& request);
    SimResponse answerServiceList(const SimRequest& request);
    SimResponse answerFactoryReset(const SimRequest& request);
    bool isSilent(uint16_t port) const;

    const char* name_;
    uint8_t modelByte_;
    // Tuner, network, reboot and password change: the K60 family's messages.
    SimK60Model family_;

    mutable std::mutex mutex_; // the tables below are read by tests on their own thread
    std::vector<uint8_t> forwarding_;
    std::vector<SimProgram> programs_;
    std::vector<std::vector<uint8_t>> sections_;
    uint16_t claimedSections_ = 0;
    std::vector<uint16_t> silentPorts_;
    int factoryResets_ = 0;
};

// Builds one SDT section of the actual transport stream with these services.
std::vector<uint8_t> simServiceSection(const std::vector<SimService>& services, uint8_t sectionNumber,
                                       uint8_t lastSectionNumber);

template <uint8_t ModelByte>
std::unique_ptr<SimModel> createSimVideoModel();

/*
 * Defines the K60 family's flag rows as runs that each model stores, in its own order, over an
 * all-zero table indexed by parameter id. A later run overwrites earlier rows, so the removal
 * runs, whose words are all 0, only take effect after the run that set them.
 */
#include "receiver/families/K60FlagTables.h"

#include "receiver/ReceiverParameter.h"

namespace {

// Stored first by every K60 model and by KY80, so every other run here lands on top of it.
const ParameterFlagEntry kBaseRows[] = {
    {DEVICE_TYPE, 0x1A13},
    {DSP_VERSION, 0x1013},
    {DSP_REVISION, 0x1013},
    {FPGA_VERSION, 0x1013},
    {FPGA_REVISION, 0x1013},
    {RECEIVER_MAC, 0x080B},
    {SIZE_PID_LIST, 0x1013},
    {SIZE_IP_REMAP_LIST, 0x1013},
    {MPE, 0x1083},
    {CODE_DOWNLOAD, 0x1083},
    {STATUS_TIMESTAMP, 0x200B},
    {DATA_SYNC_LOSS, 0x2013},
    {CARRIER_FREQUENCY, 0x200B},
    {DVB_SIGNAL_TYPE, 0x2283},
    {VITERBI_RATE, 0x220B},
    {MODCOD, 0x220B},
    {SIGNAL_STRENGTH_AS_DBM, 0x2013},
    {SIGNAL_STRENGTH_AS_PERCENTAGE, 0x2013},
    {SIGNAL_LOCK, 0x2283},
    {DATA_LOCK, 0x2283},
    {LNB_FAULT, 0x2283},
    {VBER, 0x2043},
    {PER, 0x2043},
    {UNCORRECTABLES, 0x2013},
    {CARRIER_TO_NOISE, 0x2043},
    {FREQUENCY_OFFSET, 0x2013},
    {SPECTRAL_INVERSION_FLAG, 0x2283},
    {PILOT_SYMBOL_FLAG, 0x2283},
    {FRAME_LENGTH, 0x2283},
    {PID_COUNT, 0x2013},
    {DVB_ACCEPTED, 0x2013},
    {TOTAL_DVB_PACKETS_ACCEPTED, 0x2103},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 0x2103},
    {ETHERNET_TRANSMIT, 0x2023},
    {ETHERNET_RECEIVE, 0x2023},
    {ETHERNET_PACKET_DROPPED, 0x2023},
    {ETHERNET_RECEIVE_ERROR, 0x2023},
    {TOTAL_ETHERNET_PACKETS_OUT, 0x2103},
    {DVB_SCRAMBLED, 0x2023},
    {DVB_CLEAR, 0x2023},
    {RECEIVER_IP, 0x480F},
    {SUBNET_MASK, 0x400F},
    {DEFAULT_GATEWAY_IP, 0x400F},
    {UNICAST_STATUS_IP, 0x400F},
    {UNICAST_STATUS_PORT, 0x4017},
    {BROADCAST_STATUS_PORT, 0x4017},
    {IGMP_ENABLE, 0x4287},
    {LBAND_FREQUENCY, 0x4047},
    {LO_FREQUENCY, 0x4047},
    {SYMBOL_RATE, 0x6047},
    {LNB_POWER, 0x4287},
    {BAND, 0x4287},
    {POLARITY, 0x4287},
    {HI_VOLTAGE_SWITCH, 0x4287},
    {LONG_LINE_COMPENSATION_SWITCH, 0x4287},
    {POLARITY_SWITCHING_VOLTAGE, 0x4287},
    {BAND_SWITCHING_TONE_FREQUENCY, 0x4287},
    {DVB_SIGNAL_TYPE_CONTROL, 0x4217},
    {PID, 0x4417},
    {IP_REMAP_ENABLE, 0x4287},
    {ORIGINAL_IP, 0x440F},
    {NEW_IP, 0x440F},
    {IP_REMAP_MASK, 0x440F},
    {IP_REMAP_TTL, 0x4417},
    {IP_REMAP_ACTION, 0x460F},
    {PASSWORD, 0x000D},
};

// No id here is in kBase, so storing this run only adds rows.
const ParameterFlagEntry kDestinationTableRows[] = {
    {SIZE_DESTINATION_LIST, 0x1013},
    {SIZE_MINI_PAT_LIST, 0x1013},
    {RAW_FORWARD_FLAG, 0x4617},
    {DESTINATION_MASK, 0x4417},
    {PID_DESTINATION_IP, 0x4417},
    {PID_DESTINATION_PORT, 0x4417},
    {PROGRAM_NUMBER, 0x4417},
    {PMT_PID, 0x4417},
};

// Stored by K60E, K60F, K60M and KY80.
const ParameterFlagEntry kStreamForwardingRows[] = {
    {FORWARD_ALL_FLAG, 0x4287},
    {FORWARD_NULLS_FLAG, 0x4287},
    {STREAM_DESTINATION_IP, 0x4017},
    {STREAM_DESTINATION_PORT, 0x4017},
};

// Stored by K60D, K60E and K60G; the decoder reads CAM_STATUS from byte 99 and CA_PROGRAM_STATUS
// from byte 392.
const ParameterFlagEntry kCamRows[] = {
    {CAM_VERSION, 0x1013},
    {CAM_REVISION, 0x1013},
    {SIZE_CA_PROGRAM_LIST, 0x1013},
    {CAM_STATUS, 0x2213},
    // Read from the status, never written: no document group.
    {CA_PROGRAM_STATUS, 0x0613},
    {CA_PROGRAM_NUMBER, 0x4417},
    {CAM_WATCHDOG_INTERVAL, 0x4017},
};

// Stored by K60H and K60M.
const ParameterFlagEntry kFixedKeyRows[] = {
    {SIZE_FIXED_KEY_LIST, 0x1013},
    {FIXED_KEY_PID, 0x4417},
    {FIXED_KEY, 0x040D}, // write-only: the receiver never tells its keys
    {FIXED_KEY_SIGN, 0x4687},
};

// Only K60G stores this run.
const ParameterFlagEntry kCipherSaberRows[] = {
    {CIPHER_SABER_ITERATIONS, 0x4017},
    {CIPHER_SABER_KEY_FILE, 0x400D}, // write-only: the key file is sent, not read back
};

// Stored by K60N and KY80.
const ParameterFlagEntry kNetworkCodeDownloadRows[] = {
    {NETWORK_CODE_DOWNLOAD, 0x1083},
};

// All seven words are 0; K60G and K60N store this run after kBase, which wipes the remap rows
// kBase set.
const ParameterFlagEntry kWithoutIpRemapRows[] = {
    {SIZE_IP_REMAP_LIST, 0}, {IP_REMAP_ENABLE, 0}, {ORIGINAL_IP, 0},    {NEW_IP, 0},
    {IP_REMAP_MASK, 0},      {IP_REMAP_TTL, 0},    {IP_REMAP_ACTION, 0},
};

// Zeroes kBase's two FPGA rows; only K60N uses it.
const ParameterFlagEntry kWithoutFpgaRows[] = {
    {FPGA_VERSION, 0},
    {FPGA_REVISION, 0},
};

// K60G's MPE word is 0x1083 after kBase, then 0 after this run.
const ParameterFlagEntry kWithoutMpeDownloadRows[] = {
    {MPE, 0},
    {CODE_DOWNLOAD, 0},
};

} // namespace

// There is no range check, so flags needs a slot for every id in the run; if a run lists an id
// twice, its later row wins.
void storeFlagRun(uint16_t* flags, const ParameterFlagRun& run)
{
    for (size_t i = 0; i < run.count; ++i)
        flags[run.entries[i].id] = run.entries[i].word;
}

namespace K60Flags {
// flagRun is constexpr over static arrays, so these ten runs are constant-initialized and hold
// their rows before any code in other files can read them.
const ParameterFlagRun kBase = flagRun(kBaseRows);
const ParameterFlagRun kDestinationTable = flagRun(kDestinationTableRows);
const ParameterFlagRun kStreamForwarding = flagRun(kStreamForwardingRows);
const ParameterFlagRun kCam = flagRun(kCamRows);
const ParameterFlagRun kFixedKeys = flagRun(kFixedKeyRows);
const ParameterFlagRun kCipherSaber = flagRun(kCipherSaberRows);
const ParameterFlagRun kNetworkCodeDownload = flagRun(kNetworkCodeDownloadRows);
const ParameterFlagRun kWithoutIpRemap = flagRun(kWithoutIpRemapRows);
const ParameterFlagRun kWithoutFpga = flagRun(kWithoutFpgaRows);
const ParameterFlagRun kWithoutMpeDownload = flagRun(kWithoutMpeDownloadRows);
} // namespace K60Flags

/*
 * Defines the integer ids by which the receiver models name their parameters, the bits of the
 * 16-bit flag word each model keeps per id, the texts that mark unused list entries, and the
 * lookups between ids and upper-case names. The ids index the per-id arrays of a Receiver: flag
 * words, current values, pending values and change marks. A model describes an id by ORing flag
 * bits into its word: supported or not, how it may be accessed, what kind of value it holds, and
 * which groups it belongs to.
 */
#pragma once

#include <cstdint>
#include <string>

// The shared vocabulary every receiver model speaks: one integer id per
// parameter. Ids 1..169 are parameters; ALL_PARAMETERS stands for "every
// parameter" and MAX_RECEIVER_PARAM is the size of every per-id table.
enum ReceiverParameter {
    ALL_PARAMETERS = 0,
    DEVICE_TYPE = 1,
    UNIT_ID_CODE = 2,
    DSP_VERSION = 3,
    DSP_REVISION = 4,
    RF_FIRMWARE_VERSION = 5,
    CAM_VERSION = 6,
    CAM_REVISION = 7,
    FPGA_VERSION = 8,
    FPGA_REVISION = 9,
    // findReceiverInList matches this id's current value against a MAC text such as
    // ReceiverFactory produces, "xx-xx-xx-xx-xx-xx" in lower-case hex.
    RECEIVER_MAC = 10,
    SIZE_PID_LIST = 11,
    SIZE_CA_PROGRAM_LIST = 12,
    SIZE_DESTINATION_LIST = 13,
    SIZE_MINI_PAT_LIST = 14,
    SIZE_FIXED_KEY_LIST = 15,
    SIZE_IP_REMAP_LIST = 16,
    SIZE_VPROGRAM_LIST = 17,
    SIZE_PROGRAM_GUIDE = 18,
    SIZE_AUDIO_PID_LIST = 19,
    MPE = 20,
    CODE_DOWNLOAD = 21,
    NETWORK_CODE_DOWNLOAD = 22,
    FACTORY_RESET = 23,
    AUTO_SYMBOL_RATE = 24,
    AUTO_DVBS_TYPE = 25,
    STATUS_TIMESTAMP = 26,
    FRONT_END_LOCK_LOSS = 27,
    DATA_SYNC_LOSS = 28,
    CARRIER_FREQUENCY = 29,
    DVB_SIGNAL_TYPE = 30,
    VITERBI_RATE = 31,
    MODCOD = 32,
    SIGNAL_STRENGTH_AS_DBM = 33,
    SIGNAL_STRENGTH_AS_PERCENTAGE = 34,
    SIGNAL_LOCK = 35,
    DATA_LOCK = 36,
    LNB_FAULT = 37,
    VBER = 38,
    PER = 39,
    UNCORRECTABLES = 40,
    AGC = 41,
    CARRIER_TO_NOISE = 42,
    DEMODULATOR_GAIN = 43,
    AGCA = 44,
    AGCN = 45,
    GNYQA = 46,
    GFARA = 47,
    NEST = 48,
    CLOCK_OFFSET = 49,
    FREQUENCY_OFFSET = 50,
    FREQUENCY_ERROR = 51,
    LOCKED_SYMBOL_RATE = 52,
    ADC_MID = 53,
    ADC_CLIP = 54,
    DIGITAL_GAIN = 55,
    AA_CLAMP = 56,
    SPECTRAL_INVERSION_FLAG = 57,
    PILOT_SYMBOL_FLAG = 58,
    FRAME_LENGTH = 59,
    DEMOD_STATS = 60,
    VSB_MODE = 61,
    SER_1 = 62,
    SER_10 = 63,
    SNR_BE = 64,
    SNR_AE = 65,
    CARRIER_OFFSET = 66,
    IF_AGC = 67,
    RF_AGC = 68,
    FEC_UNERR = 69,
    FEC_CORR = 70,
    FEC_UNCORR = 71,
    FIELD_LOCKED = 72,
    EQUALIZER_STATE = 73,
    CHANNEL_STATE = 74,
    NTSC_FILTER = 75,
    INVERSE_SPECTRUM = 76,
    PID_COUNT = 77,
    PROGRAM_GUIDE_PROGRAM_NUMBER = 78,
    PROGRAM_GUIDE_PROGRAM_NAME = 79,
    DVB_ACCEPTED = 80,
    TOTAL_DVB_PACKETS_ACCEPTED = 81,
    TOTAL_DVB_PACKETS_RX_IN_ERROR = 82,
    TOTAL_UNCORRECTABLE_TS_PACKETS = 83,
    PMT_VERSION = 84,
    PROGRAM_STREAM_TYPE = 85,
    DATA_PID = 86,
    VIDEO_PID = 87,
    PCR_PID = 88,
    AUDIO_PID = 89,
    AUDIO_PID_LANGUAGE = 90,
    AUDIO_TYPE = 91,
    ETHERNET_TRANSMIT = 92,
    ETHERNET_RECEIVE = 93,
    ETHERNET_TRANSMIT_ERROR = 94,
    ETHERNET_PACKET_DROPPED = 95,
    ETHERNET_RECEIVE_ERROR = 96,
    TOTAL_ETHERNET_PACKETS_OUT = 97,
    CAM_STATUS = 98,
    DVB_SCRAMBLED = 99,
    DVB_CLEAR = 100,
    CA_PROGRAM_STATUS = 101,
    CA_SYSTEM_ID = 102,
    CA_PROGRAM_SCRAMBLED_FLAG = 103,
    // ReceiverFactory stores the address the status datagram came from here, as the current value,
    // when it makes a receiver.
    RECEIVER_IP = 104,
    SUBNET_MASK = 105,
    DEFAULT_GATEWAY_IP = 106,
    RAW_TRAFFIC_DEST_IP = 107,
    RAW_TRAFFIC_DEST_PORT = 108,
    UNICAST_STATUS_IP = 109,
    UNICAST_STATUS_PORT = 110,
    // ReceiverFactory stores the port the status arrived on here. When that port is 0, nothing is
    // stored and the receiver is polled instead.
    BROADCAST_STATUS_PORT = 111,
    IGMP_ENABLE = 112,
    LBAND_FREQUENCY = 113,
    LO_FREQUENCY = 114,
    SYMBOL_RATE = 115,
    GOLD_CODE = 116,
    ISI_ENABLE = 117,
    INPUT_STREAM_IDENTIFIER = 118,
    INPUT_STREAM_IDENTIFIER_MASK = 119,
    TARGET_MODCOD = 120,
    LNB_POWER = 121,
    BAND = 122,
    POLARITY = 123,
    HI_VOLTAGE_SWITCH = 124,
    LONG_LINE_COMPENSATION_SWITCH = 125,
    POLARITY_SWITCHING_VOLTAGE = 126,
    BAND_SWITCHING_TONE_FREQUENCY = 127,
    DVB_SIGNAL_TYPE_CONTROL = 128,
    CHANNEL_NUMBER = 129,
    DVB_MAC = 130,
    PID = 131,
    RAW_FORWARD_FLAG = 132,
    DESTINATION_MASK = 133,
    PID_DESTINATION_IP = 134,
    PID_DESTINATION_PORT = 135,
    PROGRAM_NUMBER = 136,
    PMT_PID = 137,
    CA_PROGRAM_NUMBER = 138,
    VPROGRAM_NUMBER = 139,
    PROGRAM_NAME = 140,
    VPROGRAM_DESTINATION_IP = 141,
    VPROGRAM_DESTINATION_PORT = 142,
    CAM_WATCHDOG_INTERVAL = 143,
    FORWARD_ALL_FLAG = 144,
    FORWARD_NULLS_FLAG = 145,
    STREAM_DESTINATION_IP = 146,
    STREAM_DESTINATION_PORT = 147,
    CIPHER_SABER_ITERATIONS = 148,
    CIPHER_SABER_KEY_FILE = 149,
    IP_REMAP_ENABLE = 150,
    ORIGINAL_IP = 151,
    NEW_IP = 152,
    IP_REMAP_MASK = 153,
    IP_REMAP_TTL = 154,
    IP_REMAP_ACTION = 155,
    TRAP_MONITORING_INTERVAL = 156,
    TRAP_NOTIFICATION_IP = 157,
    TRAP_NOTIFICATION_PORT = 158,
    DATA_LOCK_MONITOR_TRAP_SWITCH = 159,
    ETHERNET_TX_ERROR_TRAP_SWITCH = 160,
    TS_ERROR_TRAP_SWITCH = 161,
    VBER_TRAP_SWITCH = 162,
    VBER_TRAP_THRESHOLD = 163,
    UNCORRECTABLE_TS_ERROR_TRAP_THRESHOLD = 164,
    ETHERNET_TX_ERROR_TRAP_THRESHOLD = 165,
    FIXED_KEY_PID = 166,
    PASSWORD = 167,
    FIXED_KEY = 168,
    FIXED_KEY_SIGN = 169,
    // One past the last parameter id, so valid table indices run 0..169. A new id has to go before
    // this entry and raise it by one; an id placed at or after it would index past the end of
    // every per-id table.
    MAX_RECEIVER_PARAM = 170,};

// Flag word bits, one 16-bit word per parameter id and model.
namespace ParameterFlag {
// Bits combine in one word per id. For example, a supported, readable, writable integer
// configuration parameter has the word 0x0001|0x0002|0x0004|0x0010|0x4000 = 0x4017.
constexpr uint16_t FLAG_SUPPORTED = 0x0001;
constexpr uint16_t FLAG_READABLE = 0x0002;
constexpr uint16_t FLAG_WRITABLE = 0x0004;
// The six value-kind bits, TEXT through COUNTER64, are the ones VALUE_KIND_MASK covers.
constexpr uint16_t FLAG_TEXT = 0x0008;
constexpr uint16_t FLAG_INTEGER = 0x0010;
constexpr uint16_t FLAG_LONG_INTEGER = 0x0020;
constexpr uint16_t FLAG_REAL = 0x0040;
constexpr uint16_t FLAG_BOOLEAN = 0x0080;
constexpr uint16_t FLAG_COUNTER64 = 0x0100;
// This bit lies outside VALUE_KIND_MASK, so it is set alongside a kind bit rather than taking the
// place of one.
constexpr uint16_t FLAG_ENUMERATED = 0x0200;
constexpr uint16_t FLAG_LIST_ENTRY = 0x0400;
// The group bits are independent of the access and kind bits, so one id can carry more than one of
// them.
constexpr uint16_t FLAG_IDENTITY = 0x0800;
constexpr uint16_t FLAG_DEFINITION = 0x1000;
constexpr uint16_t FLAG_STATUS = 0x2000;
constexpr uint16_t FLAG_CONFIGURATION = 0x4000;
// 0x01F8 is the OR of 0x0008, 0x0010, 0x0020, 0x0040, 0x0080 and 0x0100, so ANDing a flag word
// with it leaves only the kind. For example, 0x4017 & 0x01F8 = 0x0010, which is an integer.
constexpr uint16_t VALUE_KIND_MASK = 0x01F8;
} // namespace ParameterFlag

// Texts that mark an unused entry of a receiver's list tables.
extern const char* const FREE_PID_TEXT;     // "8191", the transport stream's null PID
extern const char* const FREE_ADDRESS_TEXT; // "0.0.0.0"
extern const char* const FREE_NUMBER_TEXT;  // "0": programs, CA numbers, ports, masks

// The upper-case name of a parameter id (0..170), or "" for any other id.
// These names are the only copy: XML element names and valueText(0, id) use them.
const char* parameterName(int id);

// The parameter id (0..169) whose name is exactly `name`, or -1; the same
// answer as valueFromText(0, name).
int parameterIdFromName(const std::string& name);

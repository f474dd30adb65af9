/*
 * Lists the K40Z generation's parameters, each with its flag word and the feature set that brings
 * it. k40zFlagRows hands the whole array out, and K40ZBase::storeModelFlags copies into a model's
 * flags the word of every row that is core or whose feature bit the model's definition carries.
 * The features only add rows: a model's table is the core rows plus those of its features, and the
 * words themselves are used as they stand.
 */
#include "receiver/families/K40ZFlagTable.h"

#include "receiver/ReceiverParameter.h"

namespace {

using namespace K40ZFeature;

// Rows are grouped by feature only for reading: storeModelFlags scans the whole array and filters
// on each row's feature field, so position matters only if two rows named the same id, where the
// later would win.
const K40ZFlagRow kRows[] = {
    {DEVICE_TYPE, 0x1A13, kCore},
    {DSP_VERSION, 0x1013, kCore},
    {DSP_REVISION, 0x1013, kCore},
    {RECEIVER_MAC, 0x080B, kCore},
    {SIZE_PID_LIST, 0x1013, kCore},
    {CODE_DOWNLOAD, 0x1083, kCore},
    {STATUS_TIMESTAMP, 0x200B, kCore},
    {DATA_SYNC_LOSS, 0x2013, kCore},
    {VITERBI_RATE, 0x220B, kCore},
    {SIGNAL_STRENGTH_AS_PERCENTAGE, 0x2013, kCore},
    {SIGNAL_LOCK, 0x2283, kCore},
    {DATA_LOCK, 0x2283, kCore},
    {LNB_FAULT, 0x2283, kCore},
    {VBER, 0x2043, kCore},
    {UNCORRECTABLES, 0x2013, kCore},
    {CARRIER_TO_NOISE, 0x2043, kCore},
    {DEMODULATOR_GAIN, 0x2013, kCore},
    {AGCA, 0x2013, kCore},
    {AGCN, 0x2013, kCore},
    {GNYQA, 0x2013, kCore},
    {GFARA, 0x2013, kCore},
    {NEST, 0x2013, kCore},
    {CLOCK_OFFSET, 0x2013, kCore},
    {FREQUENCY_ERROR, 0x2013, kCore},
    {ADC_MID, 0x2013, kCore},
    {ADC_CLIP, 0x2013, kCore},
    {DIGITAL_GAIN, 0x2013, kCore},
    {AA_CLAMP, 0x2013, kCore},
    {PID_COUNT, 0x2013, kCore},
    {DVB_ACCEPTED, 0x2013, kCore},
    {TOTAL_DVB_PACKETS_ACCEPTED, 0x2103, kCore},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 0x2103, kCore},
    {ETHERNET_TRANSMIT, 0x2023, kCore},
    {ETHERNET_RECEIVE, 0x2023, kCore},
    {ETHERNET_PACKET_DROPPED, 0x2023, kCore},
    {ETHERNET_RECEIVE_ERROR, 0x2023, kCore},
    {TOTAL_ETHERNET_PACKETS_OUT, 0x2103, kCore},
    {DVB_SCRAMBLED, 0x2023, kCore},
    {DVB_CLEAR, 0x2023, kCore},
    {RECEIVER_IP, 0x480F, kCore},
    {SUBNET_MASK, 0x400F, kCore},
    {DEFAULT_GATEWAY_IP, 0x400F, kCore},
    {UNICAST_STATUS_IP, 0x400F, kCore},
    {UNICAST_STATUS_PORT, 0x4017, kCore},
    {BROADCAST_STATUS_PORT, 0x4017, kCore},
    {IGMP_ENABLE, 0x4287, kCore},
    {LBAND_FREQUENCY, 0x4047, kCore},
    {LO_FREQUENCY, 0x4047, kCore},
    {SYMBOL_RATE, 0x6047, kCore},
    {LNB_POWER, 0x4287, kCore},
    {BAND, 0x4287, kCore},
    {POLARITY, 0x4287, kCore},
    {HI_VOLTAGE_SWITCH, 0x4287, kCore},
    {LONG_LINE_COMPENSATION_SWITCH, 0x4287, kCore},
    {POLARITY_SWITCHING_VOLTAGE, 0x4287, kCore},
    {BAND_SWITCHING_TONE_FREQUENCY, 0x4287, kCore},
    {PID, 0x4417, kCore},
    {PASSWORD, 0x000D, kCore},

    {MPE, 0x1083, kMpe},

    {CAM_VERSION, 0x1013, kCam},
    {CAM_REVISION, 0x1013, kCam},
    {SIZE_CA_PROGRAM_LIST, 0x1013, kCam},
    {CAM_STATUS, 0x2213, kCam},
    // Read from the status, never written: no document group.
    {CA_PROGRAM_STATUS, 0x0613, kCam},
    {CA_PROGRAM_NUMBER, 0x4417, kCam},
    {CAM_WATCHDOG_INTERVAL, 0x4017, kCam},

    {SIZE_DESTINATION_LIST, 0x1013, kForwarding},
    {SIZE_MINI_PAT_LIST, 0x1013, kForwarding},
    {RAW_FORWARD_FLAG, 0x4617, kForwarding},
    {DESTINATION_MASK, 0x4417, kForwarding},
    {PID_DESTINATION_IP, 0x4417, kForwarding},
    {PID_DESTINATION_PORT, 0x4417, kForwarding},
    {PROGRAM_NUMBER, 0x4417, kForwarding},
    {PMT_PID, 0x4417, kForwarding},
    {FORWARD_ALL_FLAG, 0x4287, kForwarding},
    {FORWARD_NULLS_FLAG, 0x4287, kForwarding},
    {STREAM_DESTINATION_IP, 0x4017, kForwarding},
    {STREAM_DESTINATION_PORT, 0x4017, kForwarding},

    {FPGA_VERSION, 0x1013, kFixedKeys},
    {FPGA_REVISION, 0x1013, kFixedKeys},
    {SIZE_FIXED_KEY_LIST, 0x1013, kFixedKeys},
    {FIXED_KEY_PID, 0x4417, kFixedKeys},
    {FIXED_KEY, 0x040D, kFixedKeys}, // write-only: the receiver never tells its keys
    {FIXED_KEY_SIGN, 0x4687, kFixedKeys},

    {RF_FIRMWARE_VERSION, 0x1013, kIpRemap},
    {SIZE_IP_REMAP_LIST, 0x1013, kIpRemap},
    {IP_REMAP_ENABLE, 0x4287, kIpRemap},
    {ORIGINAL_IP, 0x440F, kIpRemap},
    {NEW_IP, 0x440F, kIpRemap},
    {IP_REMAP_MASK, 0x440F, kIpRemap},
    {IP_REMAP_TTL, 0x4417, kIpRemap},
    {IP_REMAP_ACTION, 0x460F, kIpRemap},
};

} // namespace

// The count comes from the array's size, so adding a row needs no other change.
const K40ZFlagRow* k40zFlagRows(size_t* count)
{
    *count = sizeof kRows / sizeof kRows[0];
    return kRows;
}

/*
 * Formats what the current receiver reports into console text. Every value is read through
 * current, which calls getValue with index 0. showDeviceInfo prints the values last decoded, while
 * the other three show commands call refreshStatus first. showSatelliteSettings decides once
 * whether the signal is second generation and passes that, together with the lock state, to the
 * helpers that choose which fields and labels to print. Optional parameters are checked with
 * isParameterSupported before they are read or printed.
 */
#include "frontend/ShowCommands.h"

#include <cinttypes>
#include <cstdint>
#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "receiver/Receiver.h"

namespace {

// The receivers count uncorrectables and LAN packets per half second.
constexpr int64_t RATE_PERIODS_PER_SECOND = 2;
// Uncorrectable rates above this are shown only as ">255".
constexpr int64_t MAX_SHOWN_UNCORRECTABLE_RATE = 253;
// The decoders report C/N of 100 dB or more for anything above 20 dB.
constexpr float CARRIER_TO_NOISE_ABOVE_RANGE = 100.0f;
// DVB_SIGNAL_TYPE_CONTROL of a receiver configured for DVB-S2.
constexpr int16_t CONFIGURED_DVBS2 = 2;
constexpr float KSPS_PER_MSPS = 1000.0f;

ParameterValue* current(Receiver* receiver, int id)
{
    return receiver->getValue(id, 0);
}

std::string text(Receiver* receiver, int id)
{
    return current(receiver, id)->toString();
}

const char* onOff(Receiver* receiver, int id)
{
    return current(receiver, id)->toBool() ? "On" : "Off";
}

// Doubled in 64 bits: a large counter must not turn into a negative rate.
int64_t perSecond(Receiver* receiver, int id)
{
    // For example, a count of 40 in the last half second is shown as 80 per second.
    return RATE_PERIODS_PER_SECOND * current(receiver, id)->toLong();
}

// Without lock, the configured signal type control is shown. With lock, the detected type is
// shown, marked Auto when the model supports automatic type and the control is 0.
void printReceiverMode(Receiver* receiver, bool locked)
{
    if (!locked) {
        commandPrintf("\n\tReceiver Mode:\t\t%s", text(receiver, DVB_SIGNAL_TYPE_CONTROL).c_str());
    } else if (receiver->isParameterSupported(AUTO_DVBS_TYPE) &&
               current(receiver, DVB_SIGNAL_TYPE_CONTROL)->toShort() == 0) {
        commandPrintf("\n\tReceiver Mode:\t\t%s (Auto)", text(receiver, DVB_SIGNAL_TYPE).c_str());
    } else {
        commandPrintf("\n\tReceiver Mode:\t\t%s", text(receiver, DVB_SIGNAL_TYPE).c_str());
    }
}

// There are three outcomes: automatic with data lock shows the locked rate, automatic without data
// lock shows AUTO, and otherwise the configured rate is shown. Rates are divided by 1000, so 27500
// prints as 27.500 Msps.
void printSymbolRate(Receiver* receiver)
{
    const bool automatic = receiver->isParameterSupported(AUTO_SYMBOL_RATE) &&
                           current(receiver, AUTO_SYMBOL_RATE)->toShort() != 0;
    if (automatic && current(receiver, DATA_LOCK)->toBool()) {
        commandPrintf("\n\tSymbol Rate:\t\t%.3f Msps (Auto)",
                      current(receiver, LOCKED_SYMBOL_RATE)->toFloat() / KSPS_PER_MSPS);
    } else if (automatic) {
        commandPrintf("\n\tSymbol Rate:\t\tAUTO");
    } else {
        commandPrintf("\n\tSymbol Rate:\t\t%.3f Msps", current(receiver, SYMBOL_RATE)->toFloat() / KSPS_PER_MSPS);
    }
}

// The ModCod shown is the detected one when there is no target parameter, the detected one marked
// ANY when the target is 0, and otherwise the target itself. The input stream lines appear only on
// models with ISI_ENABLE.
void printSecondGenerationSettings(Receiver* receiver)
{
    if (!receiver->isParameterSupported(TARGET_MODCOD)) {
        commandPrintf("\n\tModCod:\t\t\t%s", text(receiver, MODCOD).c_str());
    } else if (current(receiver, TARGET_MODCOD)->toShort() == 0) {
        commandPrintf("\n\tModCod:\t\t\t%s (ANY)", text(receiver, MODCOD).c_str());
    } else {
        commandPrintf("\n\tModCod:\t\t\t%s", text(receiver, TARGET_MODCOD).c_str());
    }
    commandPrintf("\n\tGold code:\t\t%s\n", text(receiver, GOLD_CODE).c_str());
    if (receiver->isParameterSupported(ISI_ENABLE)) {
        commandPrintf("\tInput Stream Filter:\t%s", onOff(receiver, ISI_ENABLE));
        commandPrintf("\n\tInput Stream ID:\t%d\n", current(receiver, INPUT_STREAM_IDENTIFIER)->toShort());
    }
}

void printSignalQuality(Receiver* receiver, bool locked, bool secondGeneration)
{
    commandPrintf("\n\tSignal Lock:\t\t%s\n\tData Lock:\t\t%s\n", onOff(receiver, SIGNAL_LOCK),
                  onOff(receiver, DATA_LOCK));

    const int64_t uncorrectables = perSecond(receiver, UNCORRECTABLES);
    // The doubled count is compared with the limit. For example, 100 in a half second gives 200
    // and prints as a number, while 130 gives 260 and prints the capped text.
    if (uncorrectables <= MAX_SHOWN_UNCORRECTABLE_RATE) {
        commandPrintf("\tUncorrectable Rate:\t%" PRId64 "/Second\n", uncorrectables);
    } else {
        commandPrintf("\tUncorrectable Rate:\t>255/Second\n");
    }

    // Second generation shows the packet error rate; first generation shows the Viterbi bit error
    // rate.
    if (secondGeneration) {
        commandPrintf("\tPacket Error Rate:\t%-#4.4e\n", current(receiver, PER)->toFloat());
    } else {
        commandPrintf("\tViterbi Bit Error Rate:\t%-#4.4e\n", current(receiver, VBER)->toFloat());
    }

    if (receiver->isParameterSupported(CARRIER_TO_NOISE)) {
        const float carrierToNoise = current(receiver, CARRIER_TO_NOISE)->toFloat();
        // Without signal lock no C/N figure is printed. A reading at or above the range constant
        // prints as a bound rather than as a number.
        if (!locked) {
            commandPrintf("\n\tCarrier to Noise C/N:\tN/A\n");
        } else if (carrierToNoise >= CARRIER_TO_NOISE_ABOVE_RANGE) {
            commandPrintf("\n\tCarrier to Noise C/N:\t> 20dB\n");
        } else {
            commandPrintf("\n\tCarrier to Noise C/N:\t%.1fdB\n", carrierToNoise);
        }
    }

    // dBm is used when the model supports it. Otherwise the percentage parameter is read without a
    // support test.
    if (receiver->isParameterSupported(SIGNAL_STRENGTH_AS_DBM)) {
        commandPrintf("\tSignal Strength:\t%" PRId32 " dBm\n", current(receiver, SIGNAL_STRENGTH_AS_DBM)->toLong());
    } else {
        commandPrintf("\tSignal Strength:\t%" PRId32 " percent\n",
                      current(receiver, SIGNAL_STRENGTH_AS_PERCENTAGE)->toLong());
    }
}

// LNB supply voltages by HI_VOLTAGE_SWITCH and POLARITY_SWITCHING_VOLTAGE.
struct VoltageRange {
    int16_t hiVoltage;
    int16_t switchingVoltage;
    const char* text;
};

const VoltageRange voltageRanges[] = {
    {0, 0, "13-18v"},
    {0, 1, "11-15v"},
    {1, 0, "21v"},
};

// A pair that is not in the table, such as 1 and 1, gives Unknown.
const char* voltageRangeText(int16_t hiVoltage, int16_t switchingVoltage)
{
    for (const VoltageRange& range : voltageRanges) {
        if (range.hiVoltage == hiVoltage && range.switchingVoltage == switchingVoltage) {
            return range.text;
        }
    }
    return "Unknown";
}

} // namespace

// No status refresh happens here, so the values are those last decoded. The CAM and FPGA lines
// appear only when the model has those parameters.
int showDeviceInfo()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    const int deviceType = current(receiver, DEVICE_TYPE)->toShort();
    commandPrintf("\n\tDevice Type:\t%s", receiver->valueText(DEVICE_TYPE, deviceType).c_str());
    commandPrintf("\n\tMAC Address:\t%s", text(receiver, RECEIVER_MAC).c_str());
    commandPrintf("\n\tDSP Firmware:\tVer. %s, Rev. %s", text(receiver, DSP_VERSION).c_str(),
                  text(receiver, DSP_REVISION).c_str());
    if (receiver->isParameterSupported(CAM_VERSION)) {
        commandPrintf("\n\tCAM Firmware:\tVer. %s, Rev. %s", text(receiver, CAM_VERSION).c_str(),
                      text(receiver, CAM_REVISION).c_str());
    }
    if (receiver->isParameterSupported(FPGA_VERSION)) {
        commandPrintf("\n\tFPGA Firmware:\tVer. %s, Rev. %s\n", text(receiver, FPGA_VERSION).c_str(),
                      text(receiver, FPGA_REVISION).c_str());
    }
    return 0;
}

int showSatelliteSettings()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    // The display needs the current lock and quality, so a fresh status is fetched before any
    // value is read.
    refreshStatus(receiver);

    const bool locked = current(receiver, SIGNAL_LOCK)->toBool();
    // Locked: what the signal is; not locked: what the tuner is set to look for.
    const bool secondGeneration = locked ? current(receiver, DVB_SIGNAL_TYPE)->toShort() != 0
                                         : current(receiver, DVB_SIGNAL_TYPE_CONTROL)->toShort() == CONFIGURED_DVBS2;

    commandPrintf("\tSatellite Interface Settings:\n");
    commandPrintf("\n\tReceiver MAC Address:\t%s", text(receiver, RECEIVER_MAC).c_str());
    printReceiverMode(receiver, locked);
    commandPrintf("\n\tFrequency:\t\t%.1f MHz", current(receiver, LBAND_FREQUENCY)->toFloat());
    printSymbolRate(receiver);
    // An unlocked receiver with any other control value, including 0, gets the first-generation
    // layout with the Viterbi rate.
    if (secondGeneration) {
        printSecondGenerationSettings(receiver);
    } else {
        commandPrintf("\n\tViterbi Rate:\t\t%s\n", text(receiver, VITERBI_RATE).c_str());
    }
    printSignalQuality(receiver, locked, secondGeneration);
    return 0;
}

int showLnbSettings()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    refreshStatus(receiver);

    // With LNB power off, only that line is printed; fault, voltage, polarization and tone are
    // skipped.
    if (!current(receiver, LNB_POWER)->toBool()) {
        commandPrintf("\n\tLNB Power:\t\tOFF \n");
        return 0;
    }
    commandPrintf("\n\tLNB Power:\t\tOn");
    if (current(receiver, LNB_FAULT)->toBool()) {
        // The two BEL characters sound the terminal bell when a fault is shown.
        commandPrintf("\n\tLNB Status:\t\tFault - short detected \a\a\n");
    } else {
        commandPrintf("\n\tLNB Status:\t\tNormal\n");
    }
    // The range text comes from the two switch values through voltageRanges. For example, 0 and 1
    // give 11-15v.
    commandPrintf("\tVoltage Range:\t\t%s\n",
                  voltageRangeText(current(receiver, HI_VOLTAGE_SWITCH)->toShort(),
                                   current(receiver, POLARITY_SWITCHING_VOLTAGE)->toShort()));
    commandPrintf("\tLong Line:\t\t%s\n", onOff(receiver, LONG_LINE_COMPENSATION_SWITCH));
    commandPrintf("\tPolarization:\t\t%s\n",
                  current(receiver, POLARITY)->toShort() != 0 ? "Horizontal/Left" : "Vertical/Right");
    // A nonzero tone frequency value selects the 44KHz label, and BAND decides whether the tone
    // shows On or Off.
    commandPrintf("\t%s Tone:\t\t%s\n",
                  current(receiver, BAND_SWITCHING_TONE_FREQUENCY)->toShort() != 0 ? "44KHz" : "22KHz",
                  onOff(receiver, BAND));
    return 0;
}

int showTraffic()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    refreshStatus(receiver);

    commandPrintf("\nLAN interface statistics\n");
    // Each LAN figure is a half-second count doubled by perSecond.
    commandPrintf("\tTX:\t\t%" PRId64 "/sec\n", perSecond(receiver, ETHERNET_TRANSMIT));
    commandPrintf("\tRX:\t\t%" PRId64 "/sec\n", perSecond(receiver, ETHERNET_RECEIVE));
    commandPrintf("\tDropped:\t%" PRId64 "/sec\n", perSecond(receiver, ETHERNET_PACKET_DROPPED));
    commandPrintf("\tTXErr:\t\t%" PRId64 "/sec\n", perSecond(receiver, ETHERNET_TRANSMIT_ERROR));
    // The cumulative counters other than DVB packets accepted are printed as the receiver's own
    // text.
    commandPrintf("\n\tCumulative Ethernet Packets out: %s", text(receiver, TOTAL_ETHERNET_PACKETS_OUT).c_str());
    commandPrintf("\n\nSatellite interface statistics\n");
    // Counters wider than 32 bits are shown in full, unsigned.
    commandPrintf("\tCumulative DVB Packets Accepted:\t\t%" PRIu64 " \n",
                  current(receiver, TOTAL_DVB_PACKETS_ACCEPTED)->toUInt64());
    commandPrintf("\tCumulative Uncorrectable TS Packets:\t\t%s\n\n",
                  text(receiver, TOTAL_UNCORRECTABLE_TS_PACKETS).c_str());
    return 0;
}

/*
 * Runs the four show commands against fake receivers and compares their printed text, byte for
 * byte, with a fixed layout. Each table case builds a fresh receiver, logs in to it and discards
 * the login output. It then runs one command, checks its return value and output, and checks how
 * many times the command waited for a status. A second test runs every command without a login and
 * expects only the login hint and -1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/ShowCommands.h"
#include "tests/support/CommandTestFixture.h"

namespace {

using ShowCommand = int (*)();

// What a K60-like DVB-S2 receiver reports, before each case changes it.
FakeReceiver* dvbs2Receiver()
{
    // The constructor's id list names the values this fake offers. The chained set calls then give
    // each value its text, and set returns the receiver so the calls chain.
    auto* receiver = new FakeReceiver({RECEIVER_MAC, SIGNAL_LOCK, DATA_LOCK, DVB_SIGNAL_TYPE,
                                       DVB_SIGNAL_TYPE_CONTROL, AUTO_DVBS_TYPE, LBAND_FREQUENCY, SYMBOL_RATE,
                                       MODCOD, TARGET_MODCOD, GOLD_CODE, ISI_ENABLE, INPUT_STREAM_IDENTIFIER,
                                       VITERBI_RATE, UNCORRECTABLES, PER, VBER, CARRIER_TO_NOISE,
                                       SIGNAL_STRENGTH_AS_DBM});
    // Values are given as text, and the expected output shows how they are turned. For example,
    // UNCORRECTABLES 126 prints as 252/Second, PER 0.00012 as 1.2000e-04 and SYMBOL_RATE 27500 as
    // 27.500 Msps.
    receiver->set(RECEIVER_MAC, "02-14-37-00-12-34")
        .set(SIGNAL_LOCK, "1")
        .set(DATA_LOCK, "1")
        .set(DVB_SIGNAL_TYPE, "1")
        .set(DVB_SIGNAL_TYPE_CONTROL, "0")
        .set(AUTO_DVBS_TYPE, "1")
        .set(LBAND_FREQUENCY, "1234.5")
        .set(SYMBOL_RATE, "27500")
        .set(MODCOD, "14")
        .set(TARGET_MODCOD, "0")
        .set(GOLD_CODE, "0")
        .set(ISI_ENABLE, "1")
        .set(INPUT_STREAM_IDENTIFIER, "5")
        .set(VITERBI_RATE, "3")
        .set(UNCORRECTABLES, "126")
        .set(PER, "0.00012")
        .set(VBER, "0.0025")
        .set(CARRIER_TO_NOISE, "12.34")
        .set(SIGNAL_STRENGTH_AS_DBM, "-45");
    return receiver;
}

// A DVB-S-only receiver with automatic symbol rate and a signal strength in
// percent, without automatic mode, MODCOD target, ISI or C/N.
FakeReceiver* dvbsReceiver()
{
    // This model lists AUTO_SYMBOL_RATE and LOCKED_SYMBOL_RATE but no AUTO_DVBS_TYPE,
    // TARGET_MODCOD, ISI or C/N ids. Its expected outputs have no C/N line and never add "(Auto)"
    // to the receiver mode.
    auto* receiver = new FakeReceiver({RECEIVER_MAC, SIGNAL_LOCK, DATA_LOCK, DVB_SIGNAL_TYPE,
                                       DVB_SIGNAL_TYPE_CONTROL, AUTO_SYMBOL_RATE, LOCKED_SYMBOL_RATE,
                                       LBAND_FREQUENCY, SYMBOL_RATE, MODCOD, GOLD_CODE, VITERBI_RATE,
                                       UNCORRECTABLES, PER, VBER, SIGNAL_STRENGTH_AS_PERCENTAGE});
    // The signal strength here is a percentage, so the expected last line reads "80 percent"
    // instead of a dBm value.
    receiver->set(RECEIVER_MAC, "02-14-37-00-00-01")
        .set(SIGNAL_LOCK, "1")
        .set(DATA_LOCK, "1")
        .set(DVB_SIGNAL_TYPE, "0")
        .set(DVB_SIGNAL_TYPE_CONTROL, "1")
        .set(AUTO_SYMBOL_RATE, "1")
        .set(LOCKED_SYMBOL_RATE, "29998")
        .set(LBAND_FREQUENCY, "1100")
        .set(SYMBOL_RATE, "30000")
        .set(MODCOD, "7")
        .set(GOLD_CODE, "17")
        .set(VITERBI_RATE, "3")
        .set(UNCORRECTABLES, "127")
        .set(PER, "0.5")
        .set(VBER, "0.0025")
        .set(SIGNAL_STRENGTH_AS_PERCENTAGE, "80");
    return receiver;
}

// An LNB control of the given values.
FakeReceiver* lnbReceiver(std::initializer_list<const char*> values)
{
    // Values pair with these ids by position, in this order. Every case below passes eight values.
    const std::vector<int> ids = {LNB_POWER, LNB_FAULT, HI_VOLTAGE_SWITCH, POLARITY_SWITCHING_VOLTAGE,
                                  LONG_LINE_COMPENSATION_SWITCH, POLARITY, BAND_SWITCHING_TONE_FREQUENCY, BAND};
    auto* receiver = new FakeReceiver(ids);
    auto id = ids.begin();
    for (const char* value : values) {
        receiver->set(*id++, value);
    }
    return receiver;
}

// One table row. The factory builds a new receiver each time it is called, so no case sees values
// changed by another.
struct ShowCase {
    const char* name;
    ShowCommand command;
    // A std::function holds both the plain factory functions and the lambdas that adjust them.
    std::function<FakeReceiver*()> receiver;
    const char* expected;
};

// Cases are grouped by command: satellite settings, LNB settings, traffic, then device info.
const ShowCase showCases[] = {
    {"locked DVB-S2 in automatic mode", showSatelliteSettings, dvbs2Receiver,
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-12-34"
     "\n\tReceiver Mode:\t\tDVBS2 (Auto)"
     "\n\tFrequency:\t\t1234.5 MHz"
     "\n\tSymbol Rate:\t\t27.500 Msps"
     "\n\tModCod:\t\t\t3/4 8PSK (ANY)"
     "\n\tGold code:\t\t0\n"
     "\tInput Stream Filter:\tOn"
     "\n\tInput Stream ID:\t5\n"
     "\n\tSignal Lock:\t\tOn\n\tData Lock:\t\tOn\n"
     "\tUncorrectable Rate:\t252/Second\n"
     "\tPacket Error Rate:\t1.2000e-04\n"
     "\n\tCarrier to Noise C/N:\t12.3dB\n"
     "\tSignal Strength:\t-45 dBm\n"},
    {"locked DVB-S2 with a MODCOD target, ISI off, C/N above range", showSatelliteSettings,
     [] {
         // Each variant starts from the base receiver and changes only the values the case is
         // about.
         FakeReceiver* r = dvbs2Receiver();
         // With DVB_SIGNAL_TYPE_CONTROL at 2 and TARGET_MODCOD 7, the mode loses "(Auto)" and
         // ModCod reads "3/4 QPSK", the text dvbsReceiver's MODCOD 7 also prints. ISI_ENABLE 0
         // turns the filter line to Off.
         r->set(DVB_SIGNAL_TYPE_CONTROL, "2").set(TARGET_MODCOD, "7").set(ISI_ENABLE, "0");
         // Carrier to noise 100 is expected as "> 20dB". Uncorrectables 0 prints as 0/Second.
         r->set(CARRIER_TO_NOISE, "100").set(UNCORRECTABLES, "0");
         return r;
     },
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-12-34"
     "\n\tReceiver Mode:\t\tDVBS2"
     "\n\tFrequency:\t\t1234.5 MHz"
     "\n\tSymbol Rate:\t\t27.500 Msps"
     "\n\tModCod:\t\t\t3/4 QPSK"
     "\n\tGold code:\t\t0\n"
     "\tInput Stream Filter:\tOff"
     "\n\tInput Stream ID:\t5\n"
     "\n\tSignal Lock:\t\tOn\n\tData Lock:\t\tOn\n"
     "\tUncorrectable Rate:\t0/Second\n"
     "\tPacket Error Rate:\t1.2000e-04\n"
     "\n\tCarrier to Noise C/N:\t> 20dB\n"
     "\tSignal Strength:\t-45 dBm\n"},
    {"no lock, configured for DVB-S2: the DVB-S2 lines and no C/N", showSatelliteSettings,
     [] {
         FakeReceiver* r = dvbs2Receiver();
         // With DVB_SIGNAL_TYPE 0 but the control at 2, the DVB-S2 lines still print. Without
         // lock, C/N reads N/A even though its value is in range.
         r->set(SIGNAL_LOCK, "0").set(DATA_LOCK, "0").set(DVB_SIGNAL_TYPE, "0").set(DVB_SIGNAL_TYPE_CONTROL, "2");
         r->set(CARRIER_TO_NOISE, "99.94");
         return r;
     },
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-12-34"
     "\n\tReceiver Mode:\t\tDVBS2"
     "\n\tFrequency:\t\t1234.5 MHz"
     "\n\tSymbol Rate:\t\t27.500 Msps"
     "\n\tModCod:\t\t\t3/4 8PSK (ANY)"
     "\n\tGold code:\t\t0\n"
     "\tInput Stream Filter:\tOn"
     "\n\tInput Stream ID:\t5\n"
     "\n\tSignal Lock:\t\tOff\n\tData Lock:\t\tOff\n"
     "\tUncorrectable Rate:\t252/Second\n"
     "\tPacket Error Rate:\t1.2000e-04\n"
     "\n\tCarrier to Noise C/N:\tN/A\n"
     "\tSignal Strength:\t-45 dBm\n"},
    {"locked DVB-S, C/N just below range", showSatelliteSettings,
     [] {
         FakeReceiver* r = dvbs2Receiver();
         // Type 0 with control 0 gives "DVBS (Auto)". It shows Viterbi rate and Viterbi bit error
         // lines instead of ModCod, gold code, ISI and packet error rate. A locked C/N of 99.94
         // prints as 99.9dB.
         r->set(DVB_SIGNAL_TYPE, "0").set(CARRIER_TO_NOISE, "99.94");
         return r;
     },
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-12-34"
     "\n\tReceiver Mode:\t\tDVBS (Auto)"
     "\n\tFrequency:\t\t1234.5 MHz"
     "\n\tSymbol Rate:\t\t27.500 Msps"
     "\n\tViterbi Rate:\t\t3/4 QPSK\n"
     "\n\tSignal Lock:\t\tOn\n\tData Lock:\t\tOn\n"
     "\tUncorrectable Rate:\t252/Second\n"
     "\tViterbi Bit Error Rate:\t2.5000e-03\n"
     "\n\tCarrier to Noise C/N:\t99.9dB\n"
     "\tSignal Strength:\t-45 dBm\n"},
    {"automatic symbol rate with data lock", showSatelliteSettings, dvbsReceiver,
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-00-01"
     "\n\tReceiver Mode:\t\tDVBS"
     "\n\tFrequency:\t\t1100.0 MHz"
     "\n\tSymbol Rate:\t\t29.998 Msps (Auto)"
     "\n\tViterbi Rate:\t\t3/4 QPSK\n"
     "\n\tSignal Lock:\t\tOn\n\tData Lock:\t\tOn\n"
     "\tUncorrectable Rate:\t>255/Second\n"
     "\tViterbi Bit Error Rate:\t2.5000e-03\n"
     "\tSignal Strength:\t80 percent\n"},
    {"automatic symbol rate without data lock; a model without target MODCOD", showSatelliteSettings,
     [] {
         // Without data lock the automatic symbol rate prints as AUTO. The DVB-S2 lines omit the
         // ISI lines, because this model has no ISI ids.
         FakeReceiver* r = dvbsReceiver();
         r->set(SIGNAL_LOCK, "0").set(DATA_LOCK, "0").set(DVB_SIGNAL_TYPE_CONTROL, "2");
         return r;
     },
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-00-01"
     "\n\tReceiver Mode:\t\tDVBS2"
     "\n\tFrequency:\t\t1100.0 MHz"
     "\n\tSymbol Rate:\t\tAUTO"
     "\n\tModCod:\t\t\t3/4 QPSK"
     "\n\tGold code:\t\t17\n"
     "\n\tSignal Lock:\t\tOff\n\tData Lock:\t\tOff\n"
     "\tUncorrectable Rate:\t>255/Second\n"
     "\tPacket Error Rate:\t5.0000e-01\n"
     "\tSignal Strength:\t80 percent\n"},
    {"automatic symbol rate switched off: the configured rate", showSatelliteSettings,
     [] {
         FakeReceiver* r = dvbsReceiver();
         // A counter at the top of 32 bits still prints as >255/Second.
         r->set(AUTO_SYMBOL_RATE, "0").set(UNCORRECTABLES, "2147483647");
         return r;
     },
     "\tSatellite Interface Settings:\n"
     "\n\tReceiver MAC Address:\t02-14-37-00-00-01"
     "\n\tReceiver Mode:\t\tDVBS"
     "\n\tFrequency:\t\t1100.0 MHz"
     "\n\tSymbol Rate:\t\t30.000 Msps"
     "\n\tViterbi Rate:\t\t3/4 QPSK\n"
     "\n\tSignal Lock:\t\tOn\n\tData Lock:\t\tOn\n"
     "\tUncorrectable Rate:\t>255/Second\n"
     "\tViterbi Bit Error Rate:\t2.5000e-03\n"
     "\tSignal Strength:\t80 percent\n"},

    {"LNB powered, short circuit, both voltage switches", showLnbSettings,
     [] { return lnbReceiver({"1", "1", "1", "1", "1", "1", "1", "1"}); },
     "\n\tLNB Power:\t\tOn"
     "\n\tLNB Status:\t\tFault - short detected \a\a\n"
     "\tVoltage Range:\t\tUnknown\n"
     "\tLong Line:\t\tOn\n"
     "\tPolarization:\t\tHorizontal/Left\n"
     "\t44KHz Tone:\t\tOn\n"},
    {"LNB powered, normal, 11-15 volts", showLnbSettings,
     [] { return lnbReceiver({"1", "0", "0", "1", "0", "0", "0", "0"}); },
     "\n\tLNB Power:\t\tOn"
     "\n\tLNB Status:\t\tNormal\n"
     "\tVoltage Range:\t\t11-15v\n"
     "\tLong Line:\t\tOff\n"
     "\tPolarization:\t\tVertical/Right\n"
     "\t22KHz Tone:\t\tOff\n"},
    {"LNB powered, 21 volts", showLnbSettings,
     [] { return lnbReceiver({"1", "0", "1", "0", "0", "0", "0", "1"}); },
     "\n\tLNB Power:\t\tOn"
     "\n\tLNB Status:\t\tNormal\n"
     "\tVoltage Range:\t\t21v\n"
     "\tLong Line:\t\tOff\n"
     "\tPolarization:\t\tVertical/Right\n"
     "\t22KHz Tone:\t\tOn\n"},
    {"LNB not powered: one line only", showLnbSettings,
     [] { return lnbReceiver({"0", "1", "1", "0", "1", "1", "1", "1"}); },
     "\n\tLNB Power:\t\tOFF \n"},

    {"traffic: rates doubled, 64-bit counters in full", showTraffic,
     [] {
         // With an empty id list, as in the next case, every rate prints 0/sec and the counters
         // print empty or 0.
         auto* r = new FakeReceiver({ETHERNET_TRANSMIT, ETHERNET_RECEIVE, ETHERNET_PACKET_DROPPED,
                                     ETHERNET_TRANSMIT_ERROR, TOTAL_ETHERNET_PACKETS_OUT,
                                     TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_UNCORRECTABLE_TS_PACKETS});
         // Rates are printed doubled: 500 becomes 1000/sec and 7 becomes 14/sec.
         r->set(ETHERNET_TRANSMIT, "500").set(ETHERNET_RECEIVE, "7").set(ETHERNET_PACKET_DROPPED, "0");
         // Doubling a counter near the top of its 32 bits must not go negative.
         r->set(ETHERNET_TRANSMIT_ERROR, "2147483647");
         // The highest 64-bit value must print in full as the accepted DVB packet count.
         r->set(TOTAL_ETHERNET_PACKETS_OUT, "123456").set(TOTAL_DVB_PACKETS_ACCEPTED, "18446744073709551615");
         r->set(TOTAL_UNCORRECTABLE_TS_PACKETS, "9");
         return r;
     },
     "\nLAN interface statistics\n"
     "\tTX:\t\t1000/sec\n"
     "\tRX:\t\t14/sec\n"
     "\tDropped:\t0/sec\n"
     "\tTXErr:\t\t4294967294/sec\n"
     "\n\tCumulative Ethernet Packets out: 123456"
     "\n\nSatellite interface statistics\n"
     "\tCumulative DVB Packets Accepted:\t\t18446744073709551615 \n"
     "\tCumulative Uncorrectable TS Packets:\t\t9\n\n"},
    {"traffic on a model without the counters", showTraffic, [] { return new FakeReceiver({}); },
     "\nLAN interface statistics\n"
     "\tTX:\t\t0/sec\n"
     "\tRX:\t\t0/sec\n"
     "\tDropped:\t0/sec\n"
     "\tTXErr:\t\t0/sec\n"
     "\n\tCumulative Ethernet Packets out: "
     "\n\nSatellite interface statistics\n"
     "\tCumulative DVB Packets Accepted:\t\t0 \n"
     "\tCumulative Uncorrectable TS Packets:\t\t\n\n"},

    {"device with CAM and FPGA", showDeviceInfo,
     [] {
         // DEVICE_TYPE is a number that the output shows as a model name. The CAM and FPGA lines
         // appear only when their ids are listed.
         auto* r = new FakeReceiver({DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, DSP_REVISION, CAM_VERSION,
                                     CAM_REVISION, FPGA_VERSION, FPGA_REVISION});
         r->set(DEVICE_TYPE, "20").set(RECEIVER_MAC, "02-14-37-00-12-34").set(DSP_VERSION, "3");
         r->set(DSP_REVISION, "12").set(CAM_VERSION, "1").set(CAM_REVISION, "4").set(FPGA_VERSION, "2");
         r->set(FPGA_REVISION, "7");
         return r;
     },
     "\n\tDevice Type:\tK60E"
     "\n\tMAC Address:\t02-14-37-00-12-34"
     "\n\tDSP Firmware:\tVer. 3, Rev. 12"
     "\n\tCAM Firmware:\tVer. 1, Rev. 4"
     "\n\tFPGA Firmware:\tVer. 2, Rev. 7\n"},
    {"device without CAM or FPGA ends without a line break", showDeviceInfo,
     [] {
         // Without CAM or FPGA ids the output stops right after the DSP line.
         auto* r = new FakeReceiver({DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, DSP_REVISION});
         r->set(DEVICE_TYPE, "24").set(RECEIVER_MAC, "02-14-37-00-00-09").set(DSP_VERSION, "1");
         r->set(DSP_REVISION, "0");
         return r;
     },
     "\n\tDevice Type:\tK60T"
     "\n\tMAC Address:\t02-14-37-00-00-09"
     "\n\tDSP Firmware:\tVer. 1, Rev. 0"},
};

// CommandTest supplies logInTo, capture and currentReceiver, which these tests use.
class ShowCommandsTest : public CommandTest {};

TEST_F(ShowCommandsTest, PrintsTheReceiversValuesInTheFixedLayout)
{
    for (const ShowCase& c : showCases) {
        SCOPED_TRACE(c.name);
        // logInTo returns the receiver it was given, so its status wait count can be read after
        // the command.
        FakeReceiver* receiver = logInTo(c.receiver());
        // This discards whatever the login printed, so the comparison covers only the command's
        // output.
        capture.take();
        EXPECT_EQ(c.command(), 0);
        EXPECT_EQ(capture.take(), c.expected);
        // The device display shows what was last decoded; the others wait
        // for a fresh status first.
        EXPECT_EQ(receiver->statusWaits, c.command == showDeviceInfo ? 0 : 1);
    }
}

// Every command in this list must refuse when no login has been made.
const ShowCommand allShowCommands[] = {showDeviceInfo, showSatelliteSettings, showLnbSettings, showTraffic};

TEST_F(ShowCommandsTest, WithoutLoginOnlyTheLoginHint)
{
    for (ShowCommand command : allShowCommands) {
        EXPECT_EQ(command(), -1);
        EXPECT_EQ(capture.take(), "\nError: Not logged in to any device.  Use LOGIN command.\n");
    }
    // A receiver that refused the password is no login either.
    currentReceiver = new FakeReceiver({SIGNAL_LOCK});
    // currentReceiver is now set, but loggedIn is not. SwitchDriverTest's login callback sets both
    // together, and a command must check loggedIn as well.
    for (ShowCommand command : allShowCommands) {
        EXPECT_EQ(command(), -1);
        EXPECT_EQ(capture.take(), "\nError: Not logged in to any device.  Use LOGIN command.\n");
    }
}

} // namespace

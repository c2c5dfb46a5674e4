/*
 * Drives the transmitter code against a simulated board and checks its return codes, its state and
 * the registers it leaves behind. The fixture starts the receiver with a valid input; a test then
 * plugs in a display, opens the transmitter and calls HdmiTx_SetVideoMode, which takes in hot
 * plug, EDID and input changes as it programs the output. Later calls on the same board depend on
 * the state left by earlier ones. The audio tests at the end skip this path and call the audio
 * functions directly.
 */
#include "engine/usb/chip/HdmiTx.h"

#include "engine/usb/chip/HdmiRx.h"
#include "tests/support/CTestDisplayEDID.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

constexpr uint8_t kTransmitter = 0x9A;
using Variant = IOUSBSimulatedSorrelFabric::TransmitterVariant;
using Kind = CTestDisplayEDID::Kind;

// A board whose receiver sees 1080p60 over HDMI (VIC 16) and whose
// transmitter output is stable.
class HdmiTxPassThroughTest : public ::testing::Test {
protected:
    explicit HdmiTxPassThroughTest(Variant variant = Variant::Variant2)
    {
        board.fabric.SetTransmitter(variant);
        HdmiRx_Init(board.context);
        IOUSBSimulatedReceiverInput input;
        board.fabric.SetReceiverInput(input);
        board.fabric.SetOutputStable(true);
    }
    void Plug(Kind kind) { board.fabric.SetDisplay(CTestDisplayEDID::Make(kind)); }
    uint8_t Reg(uint8_t reg, uint8_t bank = 0) { return board.fabric.GetTransmitterRegister(bank, reg); }
    // Counts logged writes since the log was last cleared. The bank is not looked at, so a write
    // to the same register number in either bank counts.
    size_t WritesTo(uint8_t reg)
    {
        size_t count = 0;
        for (const auto& t : board.fabric.GetTransfers())
            if (t.request == 0xC0 && t.value == kTransmitter && t.index == reg && !t.read)
                ++count;
        return count;
    }
    // The AVI infoframe with its header sums to 0.
    uint8_t AviSum()
    {
        // Type, version and length are not among the registers read, so they are added by hand.
        // The 14 registers hold the 13 data bytes and the checksum.
        uint32_t sum = 0x82 + 0x02 + 0x0D;
        for (uint8_t reg = 88; reg <= 101; ++reg)
            sum += Reg(reg, 1);
        return static_cast<uint8_t>(sum);
    }
    // N has 20 bits, low byte first, with the top four in the low nibble of register 53: 6144 is
    // 0x1800, so 0x00, 0x18 and 0.
    uint32_t AudioN() { return Reg(51, 1) | Reg(52, 1) << 8 | (Reg(53, 1) & 0x0F) << 16; }

    // The board has to be declared before tx, because members are initialised in this order and tx
    // refers into it.
    SimulatedChipBoard board;
    HdmiTxState& tx = board.Tx();
};

TEST_F(HdmiTxPassThroughTest, AnHdmiDisplayWithAudioGetsVideoInfoFramesAndAudio)
{
    Plug(Kind::HdmiWithAudio);
    // Without video only the hot plug is taken in.
    EXPECT_EQ(HdmiTx_Open(board.context), kHdmiTxPlugged);
    EXPECT_EQ(tx.chipVariant, 2);
    EXPECT_EQ(Reg(193), 1) << "muted while there is no video";

    // This one call reads the EDID, picks the output format and starts the sound, as the checks
    // below show.
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);
    EXPECT_EQ(tx.edidValid, 1);
    EXPECT_EQ(tx.hdmiSink, 1);
    EXPECT_EQ(tx.sinkHasBasicAudio, 1);
    EXPECT_EQ(tx.outputVIC, 16) << "the input's AVI VIC in HDMI mode";
    EXPECT_EQ(tx.outputColourFormat, 0) << "the display lists no YCbCr";
    EXPECT_EQ(Reg(192), 1);
    EXPECT_EQ(Reg(91, 1), 16);
    EXPECT_EQ(Reg(88, 1), 0x10 | 0x00) << "RGB";
    EXPECT_EQ(Reg(89, 1), 0x08 | 0x20 | 0x80) << "16:9, HD colorimetry";
    EXPECT_EQ(AviSum(), 0);
    EXPECT_EQ(Reg(205), 3);
    EXPECT_EQ(AudioN(), 6144u) << "48 kHz at a whole 60 Hz";
    EXPECT_EQ(Reg(193), 0) << "unmuted";
    EXPECT_EQ(tx.audioChannels, 2);
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 1);
}

TEST_F(HdmiTxPassThroughTest, ADviDisplayGetsRgbWithoutAudio)
{
    Plug(Kind::Dvi);
    HdmiTx_Open(board.context);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);
    EXPECT_EQ(tx.hdmiSink, 0);
    EXPECT_EQ(tx.outputColourFormat, 0);
    EXPECT_EQ(Reg(192), 0);
    EXPECT_EQ(Reg(114) & 0x03, 3) << "YCbCr to RGB";
    EXPECT_EQ(Reg(118) | Reg(119) << 8, 2383);
    // Negative coefficients are 14-bit two's complement, low byte first: -1663 becomes 14721, or
    // 0x3981, so 0x81 and 0x39.
    EXPECT_EQ(Reg(120) | Reg(121) << 8, (-1663) & 0x3FFF);
    EXPECT_EQ(WritesTo(51), 0u) << "no audio set-up";
}

TEST_F(HdmiTxPassThroughTest, AYCbCr444DisplayGetsNoConversion)
{
    Plug(Kind::HdmiYCbCr444);
    HdmiTx_Open(board.context);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);
    EXPECT_EQ(tx.outputColourFormat, 2);
    EXPECT_EQ(Reg(114) & 0x03, 0);
    // The colour format sits in bits 5 and 6 of the byte: 2 << 5 is 0x40, added to the 0x10 that
    // RGB output has as well.
    EXPECT_EQ(Reg(88, 1), 0x50);
    EXPECT_EQ(tx.sinkHasBasicAudio, 0);
    EXPECT_EQ(WritesTo(51), 0u);
}

TEST_F(HdmiTxPassThroughTest, TheSameModeTwiceReprogramsNothingAndANewInputVicDoes)
{
    Plug(Kind::HdmiWithAudio);
    HdmiTx_Open(board.context);
    HdmiTx_SetVideoMode(tx, 14);
    // Drops the writes of the first set-up so that the counts below cover the repeated call alone.
    board.fabric.ClearTransfers();
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);
    EXPECT_EQ(WritesTo(205), 0u);
    EXPECT_EQ(WritesTo(112), 0u);

    IOUSBSimulatedReceiverInput input;
    // The mode number stays 14, so only the VIC in the input's infoframe tells the two inputs
    // apart.
    input.vic = 31;
    board.fabric.SetReceiverInput(input);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);
    EXPECT_EQ(tx.lastAppliedVIC, 31);
    EXPECT_EQ(Reg(91, 1), 31);
    // The log was not cleared in between: the one write belongs to the new VIC, the unchanged call
    // having added none.
    EXPECT_EQ(WritesTo(205), 1u);
}

TEST_F(HdmiTxPassThroughTest, NoVideoMutesAndKeepsTheState)
{
    Plug(Kind::HdmiWithAudio);
    HdmiTx_Open(board.context);
    HdmiTx_SetVideoMode(tx, 14);
    // The result is still video on although the output is muted; the mute shows in register 193
    // and in currentMode.
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, kHdmiTxModeNoVideo), kHdmiTxVideoOn);
    EXPECT_EQ(Reg(193), 1);
    EXPECT_EQ(tx.currentMode, kHdmiTxModeNoVideo);
    EXPECT_EQ(tx.lastAppliedVIC, 0xFF);
}

TEST_F(HdmiTxPassThroughTest, HotPlugAndLostStability)
{
    Plug(Kind::HdmiWithAudio);
    HdmiTx_Open(board.context);
    HdmiTx_SetVideoMode(tx, 14);
    board.fabric.SetOutputStable(false);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxWaitForStable);
    // This reports whether a change is waiting to be handled, not whether the output is stable: it
    // is 1 here with the output unstable, and 0 below once stability returns unhandled.
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 1) << "no interrupt pending";
    board.fabric.SetOutputStable(true);
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 0) << "the stable change is pending";
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);

    // An empty EDID stands for no display.
    board.fabric.SetDisplay({});
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxUnplugged);
    EXPECT_EQ(tx.edidValid, 0);
    EXPECT_EQ(Reg(4), 0x1D);
    // A DVI display after an HDMI one is not taken for HDMI.
    Plug(Kind::Dvi);
    // A single call takes in the new plug, reads its EDID and turns video on. The vendor block
    // flag of the HDMI display must not survive into this reading.
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxVideoOn);
    EXPECT_EQ(tx.hdmiSink, 0);
    EXPECT_EQ(tx.hdmiVendorBlockSeen, 0);
    EXPECT_EQ(Reg(192), 0);
}

TEST_F(HdmiTxPassThroughTest, BadEdidsKeepTheOutputUnplugged)
{
    std::vector<uint8_t> damaged = CTestDisplayEDID::Make(Kind::HdmiWithAudio);
    // One flipped bit in the checksum byte, left unrepaired, makes the sum wrong.
    damaged[127] ^= 0x01;
    std::vector<uint8_t> noHeader = CTestDisplayEDID::Make(Kind::Dvi);
    // The checksum is repaired afterwards, so only the check of the fixed header can refuse this
    // block.
    noHeader[0] = 0x01;
    CTestDisplayEDID::FixChecksum(noHeader, 0);
    // The base block announces three extensions but only one is there.
    std::vector<uint8_t> lying = CTestDisplayEDID::Make(Kind::HdmiWithAudio);
    // The base block itself stays valid; the failure comes from reading extensions that are not
    // there.
    lying[126] = 3;
    CTestDisplayEDID::FixChecksum(lying, 0);
    for (const auto& edid : {damaged, noHeader, lying}) {
        // A fresh board for each EDID keeps state left by one from affecting the next.
        SimulatedChipBoard other;
        other.fabric.SetTransmitter(Variant::Variant1);
        HdmiRx_Init(other.context);
        other.fabric.SetReceiverInput({});
        other.fabric.SetDisplay(edid);
        HdmiTx_Open(other.context);
        EXPECT_EQ(HdmiTx_SetVideoMode(other.Tx(), 14), kHdmiTxUnplugged);
        EXPECT_EQ(other.Tx().edidValid, 0);
    }

    // The display's EDID is good this time, but it cannot be read.
    board.fabric.SetDDCFailure(true);
    Plug(Kind::Dvi);
    HdmiTx_Open(board.context);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, 14), kHdmiTxUnplugged);
}

TEST_F(HdmiTxPassThroughTest, ALostSetUpIsDetectedAgain)
{
    Plug(Kind::HdmiWithAudio);
    HdmiTx_Open(board.context);
    HdmiTx_SetVideoMode(tx, 14);
    // Clears a register the set-up had written, as if the chip had lost its settings.
    board.fabric.SetRegister(kTransmitter, 9, 0);
    HdmiTx_SetVideoMode(tx, 14);
    EXPECT_EQ(Reg(9), 0xB2);
    // The call that finds the loss restores the register but ends in the no-video mode, although
    // mode 14 was asked for.
    EXPECT_EQ(tx.currentMode, kHdmiTxModeNoVideo);
}

TEST_F(HdmiTxPassThroughTest, TheSdDecoderModesUseTheTimingGenerator)
{
    Plug(Kind::HdmiWithAudio);
    board.context.inputType = 5;
    HdmiTx_Open(board.context);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, kHdmiTxModeDecoder480i), 0) << "decoder not locked";
    // The simulated decoder now reports lock, and the same call that returned 0 goes through.
    board.fabric.SetRegister(0x88, 1, 0x60);
    EXPECT_EQ(HdmiTx_SetVideoMode(tx, kHdmiTxModeDecoder480i), kHdmiTxVideoOn);
    EXPECT_EQ(tx.sdDecoderInput, 1);
    // VIC 6 is 480i at 4:3, whose pixels are sent twice to reach the lowest TMDS clock; hence the
    // repetition value 1 below.
    EXPECT_EQ(tx.outputVIC, 6);
    EXPECT_EQ(tx.timingGeneratorFlag, 1);
    EXPECT_EQ(tx.alternateTimingFlag, 1);
    EXPECT_EQ(Reg(144), 0xE0);
    EXPECT_EQ(Reg(149), 0x11 + 1) << "variant 2 alternate timing";
    EXPECT_EQ(Reg(160), 0x04);
    EXPECT_EQ(Reg(166), 0);
    EXPECT_EQ(Reg(112) & 0x18, 0x18);
    EXPECT_EQ(Reg(89, 1), 0x08 | 0x10 | 0x40) << "4:3, SD colorimetry";
    EXPECT_EQ(Reg(92, 1), 1) << "pixel repetition";
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 178) & 0x03, 0x03);
}

// No transmitter is set on this board, so HdmiTx_Open finds none and leaves chipVariant at 0,
// after which mode calls return 0 as well.
TEST(HdmiTxAbsentTest, EveryOperationReturnsAtOnce)
{
    SimulatedChipBoard board;
    EXPECT_EQ(HdmiTx_Open(board.context), 0);
    EXPECT_EQ(board.Tx().chipVariant, 0);
    EXPECT_EQ(HdmiTx_SetVideoMode(board.Tx(), kHdmiTxModeNoVideo), 0);
    EXPECT_EQ(HdmiTx_SetVideoMode(board.Tx(), 14), 0);
}

struct NCase {
    const char* name;
    // Counted in steps of 8 microseconds: 2084 is 16,672, about 60 Hz, and 2501 is 20,008, about
    // 50 Hz.
    int32_t framePeriod;
    // 0 leaves the clock regeneration registers unset, so the frame period has to decide.
    int32_t clockKHz;
    uint8_t hdmi;
    uint32_t pixelClockHz;
    int32_t rate;
    uint32_t n;
};

// Whole frame rates take N = 128 x rate / 1000, so 48 kHz gives 6144 and 22,050 Hz gives 2822 with
// the fraction dropped. Rates slowed by 1000/1001 use other values, larger at 74.18 MHz than at
// 148.35 MHz: 11648 against 5824 for 48 kHz.
TEST(HdmiTxAudioTest, NValuesByRateAndFrameRateClass)
{
    const NCase cases[] = {
        {"1000/1001 at 148.35 MHz, 48 kHz", 2086, 148352, 1, 148500000, 48000, 5824},
        {"1000/1001 at 74.18 MHz, 48 kHz", 2086, 74176, 1, 74175000, 48000, 11648},
        {"60 Hz at 148.5 MHz", 2084, 148500, 1, 148500000, 48000, 6144},
        {"60 Hz without a clock", 2084, 0, 1, 148500000, 44100, 6272},
        {"59.94 without a clock by frame period", 2087, 0, 0, 74175000, 44100, 17836},
        {"59.94 at 148.35 MHz, 44.1 kHz", 2087, 148352, 1, 148500000, 44100, 8918},
        {"50 Hz", 2501, 74250, 1, 74250000, 32000, 4096},
        {"96 kHz doubles", 2084, 0, 0, 148500000, 96000, 12288},
        {"192 kHz at 59.94", 2087, 0, 0, 148500000, 192000, 4 * 5824},
        {"other rate", 2084, 0, 0, 148500000, 22050, 2822},
        {"23.976 at 74.18 MHz", 5219, 74176, 1, 74175000, 48000, 11648},
        {"24 at 74.25 MHz", 5209, 74250, 1, 74250000, 48000, 6144},
    };
    for (const NCase& c : cases) {
        SimulatedChipBoard board;
        // High byte first: 2086 is 0x0826, so 0x08 goes to register 89 and 0x26 to 90.
        board.fabric.SetReceiverRegister(0, 89, static_cast<uint8_t>(c.framePeriod >> 8));
        board.fabric.SetReceiverRegister(0, 90, static_cast<uint8_t>(c.framePeriod));
        if (c.clockKHz) {
            // 48 kHz audio whose clock regeneration values (N 6144) show
            // the TMDS clock as its CTS.
            auto rx = [&board](uint8_t reg, int32_t value) {
                board.fabric.SetReceiverRegister(2, reg, static_cast<uint8_t>(value));
            };
            rx(17, 4474 & 0xFF);
            rx(18, 4474 >> 8);
            // CTS is clock x N / (128 x rate). With N 6144 at 48 kHz that is the clock divided by
            // 1000, so the value in kHz can be stored as it is, low byte first.
            rx(64, c.clockKHz);
            rx(65, c.clockKHz >> 8);
            rx(66, c.clockKHz >> 16);
            rx(67, 6144 & 0xFF);
            rx(68, 6144 >> 8);
            rx(69, 0);
        }
        board.Tx().hdmiModeInput = c.hdmi;
        EXPECT_EQ(HdmiTx_AudioN(board.Tx(), c.pixelClockHz, c.rate), c.n) << c.name;
    }
}

TEST(HdmiTxAudioTest, FormatInfoFrameAndUnsupportedBitCounts)
{
    SimulatedChipBoard board;
    board.fabric.SetTransmitter(Variant::Variant1);
    HdmiTxState& tx = board.Tx();
    tx.audioRegisterValues[0] = 1;
    EXPECT_TRUE(HdmiTx_SetAudioFormat(tx, 6, 15, 96000, 24));
    EXPECT_EQ(board.fabric.GetTransmitterRegister(0, 228), 11);
    EXPECT_EQ(board.fabric.GetTransmitterRegister(0, 224), (15 - 64) & 0xFF);
    EXPECT_EQ(board.fabric.GetTransmitterRegister(1, 147), 3);
    EXPECT_EQ(board.fabric.GetTransmitterRegister(1, 152), 10);
    // The low nibble is the code for 24 bits and the high nibble the rate code 10 inverted: 0xAB ^
    // 0xF0 is 0x5B.
    EXPECT_EQ(board.fabric.GetTransmitterRegister(1, 153), (11 + 10 * 16) ^ 0xF0);
    board.fabric.ClearTransfers();
    // A width of 17 bits is refused before anything is sent, so the chip keeps its earlier format.
    EXPECT_FALSE(HdmiTx_SetAudioFormat(tx, 2, 1, 48000, 17));
    EXPECT_TRUE(board.fabric.GetTransfers().empty());

    tx.audioChannels = 8;
    HdmiTx_SetAudioInfoFrame(tx);
    // Only three registers are added to the header, which works out as long as the other data
    // bytes are 0.
    const uint32_t sum = 0x84 + 0x01 + 0x0A + board.fabric.GetTransmitterRegister(1, 104) +
                         board.fabric.GetTransmitterRegister(1, 107) + board.fabric.GetTransmitterRegister(1, 109);
    EXPECT_EQ(sum & 0xFF, 0u);
    EXPECT_EQ(board.fabric.GetTransmitterRegister(1, 107), 31);
}

} // namespace

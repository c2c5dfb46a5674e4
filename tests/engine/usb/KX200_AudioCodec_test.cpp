/*
 * Checks how an input selection and a gain turn into codec registers, on a simulated board whose
 * fabric keeps the registers and logs the transfers. A test puts the receiver into HDMI or line
 * mode, calls the AudioCodec functions and reads the registers back. The registers outlive a
 * single case, so the table loops preset the ones whose old value matters.
 */
#include "engine/usb/chip/KX200_AudioCodec.h"

#include "engine/usb/chip/KX200_RegisterAccess.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr uint8_t kCodec = 0x94;

class AudioCodecTest : public ::testing::Test {
protected:
    // The mode takes two receiver bits, 0x80 in register 81 and 0x04 in register 1; the tests
    // always change them together.
    void SetHdmiMode(bool hdmi)
    {
        board.fabric.SetReceiverRegister(0, 81, hdmi ? 0x80 : 0x00);
        board.fabric.SetReceiverRegister(1, 1, hdmi ? 0x04 : 0x00);
    }
    uint8_t Codec(uint8_t reg) { return board.fabric.GetRegister(kCodec, reg); }

    SimulatedChipBoard board;
};

struct RoutingCase {
    uint8_t selection;
    bool hdmiMuted;
    bool lineMuted;
    uint8_t register7;
    bool lineBit;
};

TEST_F(AudioCodecTest, SelectionRoutesTheCodecPathsInEitherMode)
{
    // Selections 5 and 9 expect the same as 3: both paths open and register 7 at zero.
    const RoutingCase cases[] = {
        {0, true, false, 0x00, false}, {1, false, true, 0x00, false}, {2, false, true, 0xF0, true},
        {3, false, false, 0x00, false}, {4, false, false, 0xF0, true}, {5, false, false, 0x00, false},
        {9, false, false, 0x00, false},
    };
    for (bool hdmi : {true, false}) {
        for (const RoutingCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "selection " << int(c.selection) << " hdmi " << hdmi);
            SetHdmiMode(hdmi);
            // The presets make both directions visible: 14 starts with bit 7 set, 16 with it
            // clear, and register 4 with all bits set, so a bit that must be cleared shows.
            board.fabric.SetRegister(kCodec, 4, 0xFF);
            board.fabric.SetRegister(kCodec, 14, 0x85);
            board.fabric.SetRegister(kCodec, 16, 0x06);
            board.fabric.audioRoutingCommands.clear();

            EXPECT_EQ(AudioCodec_SetInput(board.context, c.selection), hdmi ? 1 : 0);
            EXPECT_EQ(board.Tx().audioInputSelection, c.selection);
            // Only bit 7, the mute, may change: 0x85 becomes 0x05 when opened and 0x06 becomes
            // 0x86 when muted. Registers 15 and 17 have no preset and must end up equal to 14 and
            // 16.
            const uint8_t hdmiValue = c.hdmiMuted ? 0x85 : 0x05;
            const uint8_t lineValue = c.lineMuted ? 0x86 : 0x06;
            EXPECT_EQ(Codec(14), hdmiValue);
            EXPECT_EQ(Codec(15), hdmiValue);
            EXPECT_EQ(Codec(16), lineValue);
            EXPECT_EQ(Codec(17), lineValue);
            EXPECT_EQ(Codec(7), c.register7);
            EXPECT_EQ(Codec(9), 0x46);
            // Bits 0, 1 and 6 of register 4 are rebuilt; the others are kept.
            const uint8_t mode = hdmi ? 0x02 : 0x40;
            // 0xFF without bits 0, 1 and 6 is 0xBC. Selection 2 in HDMI mode then gives 0xBC |
            // 0x02 | 0x01 = 0xBF.
            EXPECT_EQ(Codec(4), 0xBC | mode | (c.lineBit ? 0x01 : 0x00));
            EXPECT_EQ(Codec(3), hdmi ? 0xA0 : 0xA1);
            EXPECT_EQ(board.fabric.GetReceiverRegister(2, 39), hdmi ? 0x00 : 0xFF);
            const uint8_t analog = hdmi ? 0 : 1;
            EXPECT_EQ(board.fabric.audioRoutingCommands,
                      (std::vector<std::array<uint8_t, 2>>{{0x05, analog}, {0x03, analog}}));
        }
    }
}

TEST_F(AudioCodecTest, TheClockGeneratorFollowsTheModeOnlyWhenPresent)
{
    SetHdmiMode(true);
    AudioCodec_Apply(board.context);
    EXPECT_TRUE(board.fabric.clockWrites.empty());

    board.Tx().clockGeneratorPresent = 1;
    AudioCodec_Apply(board.context);
    SetHdmiMode(false);
    AudioCodec_Apply(board.context);
    EXPECT_EQ(board.fabric.clockWrites, (std::vector<std::pair<uint16_t, uint8_t>>{{0x0004, 0x03}, {0x0004, 0x80}}));
}

TEST_F(AudioCodecTest, RoutingGoesThroughTheWindowWhenTheControllerAnswered)
{
    board.context.windowFlag = 1;
    SetHdmiMode(true);
    EXPECT_EQ(AudioCodec_SetInput(board.context, 2), 1);
    EXPECT_EQ(Codec(7), 0xF0);
    EXPECT_EQ(board.fabric.audioRoutingCommands, (std::vector<std::array<uint8_t, 2>>{{0x05, 0x00}, {0x03, 0x00}}));
    // A direct access carries the codec's address in the transfer's value field; one through the
    // window does not.
    for (const auto& transfer : board.fabric.GetTransfers())
        EXPECT_NE(transfer.value, kCodec) << "a codec access bypassed the window";
}

TEST_F(AudioCodecTest, TheOffsetCommandWriterCarriesTheCommandMinus0x70)
{
    board.fabric.ClearTransfers();
    EXPECT_TRUE(Controller_SendOffsetCommand(board.context, 0x100, 0x05, 0x01));
    EXPECT_EQ(board.fabric.audioRoutingCommands, (std::vector<std::array<uint8_t, 2>>{{0x05, 0x01}}));
}

TEST_F(AudioCodecTest, BoardsWithoutTheCodecAreLeftAlone)
{
    // The receiver is put into HDMI mode on this board too, so the 0 returned below comes from the
    // missing codec and not from the mode.
    SimulatedChipBoard plain({0, 0, 1328, 0x1234});
    plain.fabric.SetReceiverRegister(0, 81, 0x80);
    plain.fabric.SetReceiverRegister(1, 1, 0x04);
    plain.fabric.ClearTransfers();
    EXPECT_EQ(AudioCodec_SetInput(plain.context, 1), 0);
    AudioCodec_SetVolume(plain.context, 100);
    // Not even a read may be sent.
    EXPECT_TRUE(plain.fabric.GetTransfers().empty());
}

struct VolumeCase {
    const char* name;
    bool lineRouted;
    uint8_t selection;
    int32_t gain;
    // Expected registers 10-17; -1 where the register is not written.
    std::array<int, 8> registers;
};

TEST_F(AudioCodecTest, VolumeLevelsFollowTheRoutedInput)
{
    // On the line path a gain is held to 20..147. Up to 122 the shown levels are the gain plus 5
    // in registers 12 and 13 (122 gives 127, 3 becomes 20 and gives 25); 147 gives 147 - 123 = 24
    // in registers 10 and 11. On the HDMI path the level is again the gain plus 5, so 100 gives
    // 105.
    const VolumeCase cases[] = {
        {"line, high gain to the digital level", true, 2, 147, {24, 24, 0, 0, -1, -1, -1, -1}},
        {"line, low gain to the analog level", true, 2, 122, {0, 0, 127, 127, -1, -1, -1, -1}},
        {"line, clamped below 20", true, 1, 3, {0, 0, 25, 25, -1, -1, -1, -1}},
        {"line, clamped above 147", true, 1, 500, {24, 24, 0, 0, -1, -1, -1, -1}},
        {"line, selection 0 writes nothing", true, 0, 100, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"hdmi, selection 1 sets 14/15", false, 1, 100, {0, 0, 0, 0, 0x80 | 105, 0x80 | 105, -1, -1}},
        {"hdmi, selection 3 sets both paths", false, 3, 30, {0, 0, 0, 0, 0x80 | 35, 0x80 | 35, 35, 35}},
        {"hdmi, selection 0 sets 16/17", false, 0, 30, {0, 0, 0, 0, -1, -1, 35, 35}},
        {"hdmi, selection 5 levels nothing", false, 5, 30, {0, 0, 0, 0, -1, -1, -1, -1}},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t reg = 10; reg <= 17; ++reg)
            board.fabric.SetRegister(kCodec, reg, 0x55);
        // Bit 7 is set in 14 and clear in 16, so the expected 0x80 | 105 and plain 35 show that a
        // volume change leaves the mute alone.
        board.fabric.SetRegister(kCodec, 14, 0x80);
        board.fabric.SetRegister(kCodec, 16, 0x00);
        board.fabric.SetRegister(kCodec, 3, c.lineRouted ? 0xA1 : 0xA0);
        // Set directly, because AudioCodec_SetInput would rewrite the preset registers.
        board.Tx().audioInputSelection = c.selection;
        AudioCodec_SetVolume(board.context, c.gain);
        for (uint8_t reg = 10; reg <= 17; ++reg) {
            // -1 stands for the register's own preset, which differs for 14 and 16.
            int expected = c.registers[reg - 10];
            if (expected < 0)
                expected = reg == 14 ? 0x80 : reg == 16 ? 0x00 : 0x55;
            EXPECT_EQ(Codec(reg), expected) << "register " << int(reg);
        }
    }
}

} // namespace

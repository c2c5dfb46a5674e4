#include "engine/usb/chip/HdmiRx.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint8_t kBridge = 0x98;

struct InitCase {
    const char* name;
    KX200_BoardIdentity identity;
    int32_t inputType;
    int32_t analogAudio;
    uint8_t word81;
    bool bridgeBit4;
    int64_t settleNs;
};

TEST(HdmiRxInitTest, TheOutputWordAndPathFollowTheInputAndTheBoard)
{
    const KX200_BoardIdentity codec{0, 0, 94, kKTAVMakerUSBVendorID};
    const KX200_BoardIdentity plain{0, 0, 1329, 0x1234};
    const KX200_BoardIdentity product62769{0, 0, 62769, 0x1234};
    const KX200_BoardIdentity alternative{0, 0, 0x0901, 0x05CA};
    const InitCase cases[] = {
        {"codec board, digital", codec, 0, 0, 0x89, true, 100000000},
        {"codec board, second digital", codec, 1, 0, 0x89, true, 100000000},
        {"product 62769", product62769, 0, 1, 0x81, false, 100000000},
        {"plain, first digital", plain, 0, 0, 0x89, false, 100000000},
        {"plain, second digital, line audio", plain, 1, 1, 0x81, true, 100000000},
        {"component", plain, 2, 0, 0x21, true, 1000000000},
        {"PC", alternative, 3, 0, 0x01, true, 1000000000},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedChipBoard board(c.identity);
        board.context.inputType = c.inputType;
        board.context.analogAudioFlag = c.analogAudio;
        board.context.receiver->width = 1920;
        board.context.receiver->samplingPhase = 5;
        board.fabric.SetRegister(kBridge, 32, c.bridgeBit4 ? 0x00 : 0x10);
        board.fabric.SetReceiverRegister(0, 14, 0xFF);
        EXPECT_EQ(HdmiRx_Init(board.context), 1);

        EXPECT_EQ(board.context.receiver->width, 0);
        EXPECT_EQ(board.context.receiver->matchedRow, 0xFFFF);
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 81), c.word81);
        EXPECT_EQ((board.fabric.GetRegister(kBridge, 32) & 0x10) != 0, c.bridgeBit4);
        EXPECT_EQ(board.fabric.GetReceiverRegister(2, 39), c.analogAudio ? 0xFF : 0x00);
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 180), 0x54);
        EXPECT_EQ(board.fabric.GetReceiverRegister(2, 46) & 0xA1, 0xA1);
        ASSERT_FALSE(board.delays.empty());
        EXPECT_EQ(board.delays.back(), c.settleNs);
        if (c.inputType < 2) {
            EXPECT_EQ(board.fabric.GetReceiverRegister(0, 183), 0x00);
            EXPECT_EQ(board.fabric.GetReceiverRegister(2, 1), 0x61);
            EXPECT_EQ(board.fabric.GetReceiverRegister(0x80, 208) & 0x03, 0x03);
        } else {
            EXPECT_EQ(board.fabric.GetReceiverRegister(0, 4), 5 << 2);
            EXPECT_EQ(board.fabric.GetReceiverRegister(0, 14), c.inputType == 2 ? 0xFF : 0xEF);
            EXPECT_EQ(board.fabric.GetReceiverRegister(0, 33), 4);
        }
    }
}

TEST(HdmiRxInitTest, OutputPathFlagsSetTheBridgeBitsExceptOnCodecBoards)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 0x03}, {0x01, 0x02}, {0x10, 0x01}, {0x11, 0x00}};
    for (const auto& [flags, bridge] : cases) {
        SimulatedChipBoard board({0, 0, 1329, 0x1234});
        HdmiRx_SetOutputPath(board.context, flags);
        EXPECT_EQ(board.fabric.GetRegister(kBridge, 1) & 0x03, bridge) << int(flags);
        EXPECT_EQ(board.fabric.GetRegister(kBridge, 17), 0xFC);
    }
    SimulatedChipBoard alternative({0, 0, 0x0901, 0x05CA});
    HdmiRx_SetOutputPath(alternative.context, 0);
    EXPECT_EQ(alternative.fabric.GetRegister(kBridge, 1) & 0x03, 0x01);

    SimulatedChipBoard codec;
    HdmiRx_SetOutputPath(codec.context, 0x20);
    EXPECT_EQ(codec.fabric.GetRegister(kBridge, 17), 0x00) << "the codec boards' bridge is left alone";
    EXPECT_EQ(codec.fabric.GetReceiverRegister(0, 183) & 0x02, 0);
    HdmiRx_SetOutputPath(codec.context, 0x01);
    EXPECT_EQ(codec.fabric.GetReceiverRegister(0, 183) & 0x02, 0x02);
}

// The block the chip holds at 0:147-0:170, as 15-bit signed values.
std::array<int32_t, 12> ChipBlock(IOUSBSimulatedSorrelFabric& fabric)
{
    std::array<int32_t, 12> block{};
    for (int i = 0; i < 12; ++i) {
        const int32_t word =
            ((fabric.GetReceiverRegister(0, 147 + 2 * i) << 8) | fabric.GetReceiverRegister(0, 148 + 2 * i)) & 0x7FFF;
        block[i] = (word & 0x4000) ? word - 0x8000 : word;
    }
    return block;
}

struct ConversionCase {
    const char* name;
    int32_t inputType;
    int32_t colourSpace;
    uint8_t quantisation;
    uint32_t colourRange;
    int32_t width;
    uint8_t control;
    std::array<int32_t, 12> block;
};

TEST(HdmiRxConversionTest, TheBlockFollowsTheInputAndTheColourRangeWord)
{
    // Brightness 128 puts the luma offset at the base's, with the marker bit.
    const ConversionCase cases[] = {
        {"PC, high definition", 3, 1, 0, 0x80000111, 1920,
         0x40, {2050, 869, -472, -1863, 2917, -1578, -187, 295, 2050, 8192, 1, 8193}},
        {"PC, standard definition", 3, 1, 0, 0x80000000, 720,
         0x40, {2050, 1221, -691, -1718, 2395, -1359, -332, 466, 2050, 8192, 1, 8193}},
        {"component is never converted from RGB", 2, 0, 0, 0x80000111, 720,
         0x62, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 8192, 1, 8193}},
        {"digital YCbCr, range off", 0, 1, 0, 0x80000000, 1920,
         0x62, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 8192, 1, 8193}},
        {"digital YCbCr, default range compressed", 0, 1, 0, 0x80000111, 1920,
         0x62, {3520, 0, 0, 0, 3520, 0, 0, 0, 3520, 8192, 1025, 8193}},
        {"digital YCbCr, limited range compressed", 1, 1, 1, 0x80000111, 1920,
         0x62, {3520, 0, 0, 0, 3520, 0, 0, 0, 3520, 8192, 1025, 8193}},
        {"digital YCbCr, full range compressed", 0, 2, 2, 0x80000111, 1920,
         0x62, {3520, 0, 0, 0, 3520, 0, 0, 0, 3520, 8192, 1025, 8193}},
        {"digital YCbCr, expanded", 0, 1, 0, 0x00000002, 1920,
         0x66, {4766, 0, 0, 0, 4766, 0, 0, 0, 4766, 8192, 1, 8193}},
        {"digital RGB, expanded", 0, 0, 0, 0x00000002, 1920,
         0x55, {2385, 1011, -550, -2168, 3394, -1837, -218, 343, 2385, 8192, 1, 8193}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedChipBoard board({0, 0, 1329, 0x1234});
        board.context.inputType = c.inputType;
        board.context.colourRange = c.colourRange;
        board.context.brightness = 128;
        board.context.receiver->inputColourSpace = c.colourSpace;
        board.context.receiver->width = c.width;
        board.fabric.SetReceiverRegister(2, 74, static_cast<uint8_t>(c.quantisation << 2));
        board.fabric.SetReceiverRegister(0, 171, 0x05);
        EXPECT_TRUE(HdmiRx_SetColorConversion(board.context));
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 146), c.control);
        EXPECT_EQ(ChipBlock(board.fabric), c.block);
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 171), 0x05) << "the hold is released to the saved value";
        EXPECT_EQ(board.fabric.GetReceiverRegister(0, 176) & 0x3D, 0x21);
    }
}

TEST(HdmiRxConversionTest, PictureAdjustOverTheNeutralBlock)
{
    SimulatedChipBoard board({0, 0, 1329, 0x1234});
    board.context.inputType = 3;
    // Conversion off: the neutral block is the base and the conversion is switched on.
    EXPECT_TRUE(HdmiRx_SetPictureAdjust(board.context, 128, 128, 128, 128, 2));
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 146), 0x66);
    EXPECT_EQ(ChipBlock(board.fabric), (std::array<int32_t, 12>{4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 8192, 1025, 8193}));
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 30), 34);
    EXPECT_EQ(board.fabric.GetReceiverRegister(0, 31), 2);

    // The chip now holds an adjusted block (marker set), which is not taken as a new base.
    // Brightness 0: (-10192 rounded down to 64) + 1024, masked, marker set.
    // Hue 0: entry 31 plus three quarters towards entry 32; contrast 64 halves the luma row.
    HdmiRx_SetPictureAdjust(board.context, 0, 64, 128, 0, 0);
    EXPECT_EQ(ChipBlock(board.fabric),
              (std::array<int32_t, 12>{1954, 0, 3598, 0, 2048, 0, -3598, 0, 1954, 8192, -9215, 8193}));
}

TEST(HdmiRxHelpersTest, ColourSpaceSwapAndScale)
{
    SimulatedChipBoard board;
    const std::pair<uint8_t, int32_t> spaces[] = {{0x40, 2}, {0x20, 1}, {0x60, 0}, {0x00, 0}, {0x9F, 0}, {0xC0, 2}};
    for (const auto& [value, space] : spaces) {
        board.fabric.SetReceiverRegister(2, 72, value);
        EXPECT_EQ(HdmiRx_ReadInputColourSpace(board.context), space) << int(value);
    }
    uint16_t words[12] = {0x1234, 0xFF00};
    uint16_t swapped[12] = {};
    HdmiRx_CopySwapped(words, swapped);
    EXPECT_EQ(swapped[0], 0x3412);
    EXPECT_EQ(swapped[1], 0x00FF);
    int16_t coefficients[12] = {4096, -2048, 100, 0, 0, 0, 0, 0, 0, 77};
    HdmiRx_ScaleCoefficients(coefficients, 2048);
    EXPECT_EQ(coefficients[0], 2048);
    EXPECT_EQ(coefficients[1], -1024);
    EXPECT_EQ(coefficients[2], 50);
    EXPECT_EQ(coefficients[9], 77) << "the offsets are not scaled";
}

} // namespace

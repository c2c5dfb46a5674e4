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

} // namespace

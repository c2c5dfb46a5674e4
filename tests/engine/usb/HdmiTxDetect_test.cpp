#include "engine/usb/chip/HdmiTx.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kTransmitter = 0x9A;

struct DetectCase {
    const char* name;
    uint8_t id[3];
    uint8_t reg5;
    uint8_t variant;
};

TEST(HdmiTxDetectTest, IdRegistersNameTheVariant)
{
    const DetectCase cases[] = {
        {"variant 2", {0x49, 0x12, 0x16}, 0x00, 2},
        {"variant 1", {0xCA, 0x11, 0x16}, 0x20, 1},
        {"variant 1 ids without register 5 bit 5", {0xCA, 0x11, 0x16}, 0x00, 0},
        {"absent", {0x00, 0x00, 0x00}, 0x20, 0},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedChipBoard board;
        for (int i = 0; i < 3; ++i)
            board.fabric.SetRegister(kTransmitter, static_cast<uint8_t>(1 + i), c.id[i]);
        board.fabric.SetRegister(kTransmitter, 5, c.reg5);
        board.fabric.SetRegister(kTransmitter, 204, 0x77);
        board.Tx().state = 4;
        HdmiTx_Detect(board.Tx());
        EXPECT_EQ(board.Tx().chipVariant, c.variant);
        EXPECT_EQ(board.Tx().state, 0);
        const bool found = c.variant != 0;
        EXPECT_EQ(board.fabric.GetRegister(kTransmitter, 9), found ? 0xB2 : 0x00);
        EXPECT_EQ(board.fabric.GetRegister(kTransmitter, 4), found ? 0x1D : 0x00);
        EXPECT_EQ(board.fabric.GetRegister(kTransmitter, 204), found ? 0x00 : 0x77);
        EXPECT_EQ(board.Tx().audioRegisterValues[0], found ? 1 : 0);
    }
}

TEST(HdmiTxDetectTest, SettledWhenUnpluggedShowingTheAppliedModeOrWithNoInterruptPending)
{
    SimulatedChipBoard board;
    HdmiTxState& tx = board.Tx();
    board.fabric.SetRegister(kTransmitter, 14, 0x80);
    tx.state = 0;
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 1);
    tx.state = 6;
    tx.currentMode = 14;
    tx.lastAppliedMode = 14;
    tx.outputVIC = 16;
    tx.lastAppliedVIC = 16;
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 1);
    tx.lastAppliedVIC = 4;
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 0) << "interrupt pending";
    board.fabric.SetRegister(kTransmitter, 14, 0x40);
    EXPECT_EQ(HdmiTx_IsOutputSettled(tx), 1);
}

} // namespace

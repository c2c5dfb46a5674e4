// The board over the real transport and chip code on the simulated board
// profiles: start, signal, LED patterns, firmware version. On the reference
// board the device reports the change through the interrupt read, which
// completes on the transport's interrupt thread.

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/SorrelRTBoard.h"
#include "engine/usb/SorrelRTUSBInterface.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelBoard.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include "SimulatedSorrelPipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Commands = std::vector<std::vector<uint8_t>>;

IOUSBSimulatedReceiverInput Input1080p5994()
{
    IOUSBSimulatedReceiverInput input;
    input.framePeriodCount = 2086;
    input.pixelClockKHz = 148352;
    return input;
}

IOUSBSimulatedReceiverInput Input720p60()
{
    IOUSBSimulatedReceiverInput input;
    input.activeWidth = 1280;
    input.activeLines = 720;
    input.totalPixels = 1650;
    input.totalLines = 750;
    input.pixelClockKHz = 74250;
    input.vic = 4;
    input.horizontalStart = 260;
    input.verticalStart = 25;
    return input;
}

// A simulated device of one board profile with the transport over its pipes;
// delays are recorded, not slept.
struct SimulatedBoardDevice {
    explicit SimulatedBoardDevice(IOUSBSimulatedSorrelBoardKind kind)
        : profile(IOUSBSimulatedSorrelBoard::Make(kind, kKTAVMakerUSBVendorID))
        , pipes(3, 1, profile.vendorID, profile.productID)
    {
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        profile.ApplyTo(fabric);
    }
    ~SimulatedBoardDevice() { KX200_DelayTesting::SetRecorder({}); }

    IOUSBSimulatedSorrelBoard profile;
    SimulatedSorrelPipes pipes;
    IOUSBSimulatedSorrelFabric fabric{pipes.Pipes()};
    std::shared_ptr<SorrelRTUSBInterface> transport =
        std::make_shared<SorrelRTUSBInterface>(pipes.streaming.get(), pipes.interrupt.get());
};

bool SamePattern(const Commands& commands, uint8_t pattern)
{
    return commands == Commands{{7}, {6, pattern}};
}

class SorrelRTBoardRoadTest : public ::testing::TestWithParam<IOUSBSimulatedSorrelBoardKind> {};

TEST_P(SorrelRTBoardRoadTest, StartSignalPatternsAndFirmwareVersion)
{
    const bool reference = GetParam() == IOUSBSimulatedSorrelBoardKind::Reference;
    SimulatedBoardDevice device(GetParam());
    device.fabric.SetReceiverInput(Input1080p5994());
    device.fabric.SetVersion(1, 2, 3);

    SorrelRTBoard board(device.transport);
    EXPECT_EQ(board.Start(), 0);
    ASSERT_EQ(board.GetState(), kSorrelRTBoardReady);

    // Generations 1-3 report a signal only once the mode detection has held
    // it; a few polls settle it.
    KX200_SignalInfo info = board.GetSignalInfo();
    if (!reference) {
        EXPECT_EQ(info.width, 1920);
    }
    for (int i = 0; i < 10 && info.width == 0; ++i)
        info = board.GetSignalInfo();
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_NEAR(info.frameRate, 60000.0 / 1001.0, 1e-9);
    EXPECT_EQ(info.interlaced, 0);
    EXPECT_TRUE(SamePattern(device.fabric.ledCommands, 3));

    device.fabric.ledCommands.clear();
    if (reference) {
        // Six stable passes load the device's script; then polling waits for
        // the device to report a change.
        for (int i = 0; i < 8 && !device.fabric.IsScriptLoaded(); ++i)
            board.GetSignalInfo();
        ASSERT_TRUE(device.fabric.IsScriptLoaded());
        ASSERT_TRUE(board.GetChipContext()->IsInterruptReadArmed());
        ASSERT_TRUE(board.GetChipContext()->IsInterruptReadPending());
        // Meanwhile the polls leave the chip alone and keep the signal.
        device.fabric.ClearTransfers();
        EXPECT_EQ(board.GetSignalInfo().width, 1920);
        EXPECT_TRUE(device.fabric.GetTransfers().empty());
    }
    device.fabric.SetReceiverInput(Input720p60());
    if (reference) {
        // Waits for the interrupt read to complete on its thread.
        KX200_ChipContext* context = board.GetChipContext();
        while (context->IsInterruptReadPending())
            std::this_thread::yield();
    }
    for (int i = 0; i < 10 && info.width != 1280; ++i)
        info = board.GetSignalInfo();
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 720);
    EXPECT_NEAR(info.frameRate, 60.0, 0.01);
    EXPECT_TRUE(SamePattern(device.fabric.ledCommands, 4));

    device.fabric.ledCommands.clear();
    board.SetStreamingLED(1);
    EXPECT_TRUE(SamePattern(device.fabric.ledCommands, 12));
    device.fabric.ledCommands.clear();
    board.SetStreamingLED(0);
    EXPECT_TRUE(SamePattern(device.fabric.ledCommands, 13));

    EXPECT_EQ(board.GetFirmwareVersionString(), "10203");
    board.Stop();
    EXPECT_EQ(board.GetState(), kSorrelRTBoardIdle);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SorrelRTBoardRoadTest,
                         ::testing::Values(IOUSBSimulatedSorrelBoardKind::Generation4,
                                           IOUSBSimulatedSorrelBoardKind::Reference));

} // namespace

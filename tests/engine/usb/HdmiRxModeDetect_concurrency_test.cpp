#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/HdmiRxModeDetect.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace {

// An unclassified PC input at 66 Hz whose active area gives a custom mode.
IOUSBSimulatedReceiverInput Custom(int32_t width, int32_t lines, int32_t totalPixels, int32_t totalLines)
{
    IOUSBSimulatedReceiverInput in;
    in.digital = false;
    in.hdmi = false;
    in.activeWidth = width;
    in.activeLines = lines;
    in.totalPixels = totalPixels;
    in.totalLines = totalLines;
    in.pixelClockKHz = totalPixels * totalLines * 66 / 1000;
    in.horizontalStart = 216;
    in.verticalStart = 30;
    return in;
}

// Two boards polled on their own threads at the same time each measure and
// keep their own custom mode.
TEST(HdmiRxModeDetectConcurrencyTest, TwoBoardsMeasureTheirCustomModesAtOnce)
{
    SimulatedChipBoard first;
    SimulatedChipBoard second;
    // Both boards' delays go nowhere; the recorder itself is serialised.
    KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
    struct Board {
        SimulatedChipBoard& board;
        IOUSBSimulatedReceiverInput input;
    };
    Board boards[] = {{first, Custom(800, 600, 1056, 620)}, {second, Custom(1024, 768, 1344, 790)}};
    for (Board& b : boards) {
        HdmiRx_Init(b.board.context);
        b.board.context.inputType = 3;
        b.board.fabric.SetReceiverInput(b.input);
    }
    std::latch start(2);
    auto poll = [&start](SimulatedChipBoard& board) {
        start.arrive_and_wait();
        for (int i = 0; i < 12; ++i)
            HdmiRx_DetectVideoMode(board.context);
    };
    std::thread a(poll, std::ref(first));
    std::thread b(poll, std::ref(second));
    a.join();
    b.join();

    EXPECT_EQ(first.context.signalWord, 800u << 16 | 600);
    EXPECT_EQ(second.context.signalWord, 1024u << 16 | 768);
    EXPECT_EQ(first.context.receiver->pcSpareTiming.totalLines, 620);
    EXPECT_EQ(second.context.receiver->pcSpareTiming.totalLines, 790);
}

} // namespace

// The simulated Sorrel capture device: what the bus presents by default,
// and the isochronous stream it sends at the selected bandwidth.

#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kVendor = 0x3b7c;

TEST(IOUSBSimulatedSorrelDeviceTest, TheBusPresentsTheDeviceUnlessTheEnvironmentSaysNone)
{
    IOUSBTestingReset();
    const char* saved = getenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
    const std::string previous = saved ? saved : "";
    setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, "none", 1);
    EXPECT_FALSE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    unsetenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
    EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    // Once per process.
    EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    if (saved)
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, previous.c_str(), 1);
    IOUSBTestingReset();
}

// A clock offset that does not parse is told, with its name and value, and
// the device runs on its own clock; in a process of its own, since the
// default device is made once per process.
TEST(IOUSBSimulatedSorrelDeviceTest, AClockOffsetThatDoesNotParseIsToldAndTheDefaultUsed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"abc", "5x"}) {
        SCOPED_TRACE(value);
        EXPECT_EXIT(
            {
                unsetenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
                setenv(IOUSBSimulatedSorrelDevice::kClockOffsetVariable, value, 1);
                IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor);
                _exit(0);
            },
            testing::ExitedWithCode(0),
            std::string("PONTARO_USB_SIM_PPM=\"") + value + "\" is not a number from -100000 to 100000; the default, "
                                                            "0, is used");
    }
}

TEST(IOUSBSimulatedSorrelDeviceTest, TheToneAndThePictureAvoidPacketHeaders)
{
    for (uint64_t n = 0; n < 48000; ++n)
        EXPECT_NE(static_cast<uint16_t>(IOUSBSimulatedSorrelDevice::ToneSample(n)), 0x00FF);
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(0), 0);
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(12), 8000);
    std::vector<uint8_t> line(3840);
    for (uint64_t frame = 0; frame < 240; frame += 17) {
        for (int32_t row : {0, 500, 1079}) {
            IOUSBSimulatedSorrelDevice::DrawLine(frame, row, 1920, 1080, line.data());
            for (size_t i = 0; i < line.size(); i += 4)
                EXPECT_FALSE(line[i] == 0xFF && line[i + 1] == 0x00);
        }
    }
    // The marker moves 8 pixels a frame.
    std::vector<uint8_t> next(3840);
    IOUSBSimulatedSorrelDevice::DrawLine(0, 0, 1920, 1080, line.data());
    IOUSBSimulatedSorrelDevice::DrawLine(1, 0, 1920, 1080, next.data());
    EXPECT_NE(line, next);
    EXPECT_EQ(line[0], 200);
    EXPECT_EQ(next[2 * 8], 200);
    EXPECT_NE(next[0], 200);
}

// What the device sends while the bus is stepped by hand: its stream for
// `seconds` of bus time, counted by picture (field starts of its video
// packets), by sound frame, and by second mark.
struct Delivered {
    int64_t pictures = 0;
    int64_t soundFrames = 0;
    int64_t pictureMarks = 0;
};

Delivered Deliver(IOUSBSimulatedSorrelDevice& device, int64_t seconds)
{
    IOUSBSimulatedTransfers& pipes = device.GetDevice()->GetTransfers();
    pipes.SetAlternate(0, 2);
    constexpr UInt32 kFrames = 160;
    constexpr UInt16 kRequest = 0x8000;
    std::vector<uint8_t> buffer(kFrames * kRequest);
    std::vector<IOUSBIsocFrame> frames(kFrames);
    std::vector<uint8_t> stream;
    Delivered delivered;
    bool blanking = false;
    bool inSecondMark = false;
    size_t parsed = 0;
    const int64_t reads = seconds * 8000 / kFrames;
    for (int64_t r = 0; r < reads; ++r) {
        for (IOUSBIsocFrame& frame : frames)
            frame = IOUSBIsocFrame{0, kRequest, 0};
        // The read covers the next 160 intervals, so it completes as the bus passes them.
        UInt64 now = 0;
        EXPECT_EQ(pipes.GetBusFrameNumber(&now), kIOReturnSuccess);
        EXPECT_EQ(pipes.ReadIsochPipeAsync(0, 1, buffer.data(), now, kFrames, frames.data(),
                                           [](void*, IOReturn, void*) {}, nullptr),
                  kIOReturnSuccess);
        pipes.AdvanceFrames(kFrames);
        for (UInt32 i = 0; i < kFrames; ++i)
            stream.insert(stream.end(), buffer.begin() + static_cast<ptrdiff_t>(i) * kRequest,
                          buffer.begin() + static_cast<ptrdiff_t>(i) * kRequest + frames[i].frActCount);
        // Walk the whole packets that are in.
        for (;;) {
            if (stream.size() - parsed < 4)
                break;
            const uint8_t* header = stream.data() + parsed;
            EXPECT_TRUE(header[0] == 0xFF && header[1] == 0x00) << "no packet at " << parsed;
            if (header[2] == 0xFF) {
                const size_t length = 4 + 4 * size_t{header[3]};
                if (stream.size() - parsed < length)
                    break;
                delivered.soundFrames += header[3];
                parsed += length;
                continue;
            }
            const size_t length = 4 + 2 * 1920;
            if (stream.size() - parsed < length)
                break;
            const bool isBlanking = (header[3] & 0x20) != 0;
            if (!isBlanking && blanking)
                ++delivered.pictures;
            // The white square's first row: 64 rows down, 128 pixels in from the right.
            if (!isBlanking && blanking)
                inSecondMark = false;
            const uint8_t* line = header + 4;
            if (!isBlanking && line[2 * (1920 - 96)] == 235 && !inSecondMark) {
                ++delivered.pictureMarks;
                inSecondMark = true;
            }
            blanking = isBlanking;
            parsed += length;
        }
        stream.erase(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(parsed));
        parsed = 0;
    }
    return delivered;
}

class IOUSBSimulatedSorrelDeviceRateTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { IOUSBTestingReset(); }
    void TearDown() override { IOUSBTestingReset(); }
};

TEST_P(IOUSBSimulatedSorrelDeviceRateTest, TenSecondsOfBusTimeCarryTenSecondsOfTheDevicesClock)
{
    const double ppm = GetParam();
    IOUSBSimulatedSorrelDevice::Options options;
    options.vendorID = kVendor;
    options.realTime = false;
    IOUSBSimulatedSorrelDevice device(options);
    device.SetClockOffsetPPM(ppm);
    const Delivered delivered = Deliver(device, 10);
    // 1080p at 59.94 and 48 kHz stereo, on the device's own clock.
    const double scale = 1.0 + ppm * 1e-6;
    EXPECT_NEAR(static_cast<double>(delivered.pictures), 599.4 * scale, 1.0);
    EXPECT_NEAR(static_cast<double>(delivered.soundFrames), 480000.0 * scale, 48.0);
    EXPECT_EQ(delivered.pictureMarks, 10);
}

INSTANTIATE_TEST_SUITE_P(ClockOffsets, IOUSBSimulatedSorrelDeviceRateTest, ::testing::Values(-1000.0, 0.0, 1000.0));

// The disturbances of PONTARO_USB_SIM_DISTURB: a text that does not parse
// schedules nothing; one that does disturbs the stream at its seconds, in
// the order of their seconds whatever the order of the text.
TEST_F(IOUSBSimulatedSorrelDeviceRateTest, ScheduledDisturbancesCostWhatTheySayAndABadTextSchedulesNone)
{
    IOUSBSimulatedSorrelDevice::Options options;
    options.vendorID = kVendor;
    options.realTime = false;
    IOUSBSimulatedSorrelDevice device(options);
    for (const char* bad : {"stall", "stall:1", "stall:x@1", "stall:1@", "stall:1@2x", "fog:1@2", "pictures:-1@2",
                            "stall:1@-2", "pictures:2@1;blocks:1@2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(device.ScheduleDisturbances(bad));
    }
    ASSERT_TRUE(device.ScheduleDisturbances("blocks:4@7,pictures:6@5.5"));
    const Delivered delivered = Deliver(device, 10);
    EXPECT_NEAR(static_cast<double>(delivered.pictures), 599.4 - 6, 2.0);
    EXPECT_NEAR(static_cast<double>(delivered.soundFrames), 480000.0 - 4 * 1024, 48.0);
    EXPECT_EQ(delivered.pictureMarks, 10);
}

TEST(IOUSBSimulatedSorrelDeviceTest, TheSoundMarksEachSecondFromTheMarkedPicturesFirstLine)
{
    // Half amplitude for 10 ms from the second's start, full amplitude around.
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(12, true), 4000);
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(12, false), 8000);
    // The first frame that starts in each second carries the square.
    const double rate = 60000.0 / 1001.0;
    std::vector<uint64_t> marked;
    for (uint64_t frame = 0; frame < 200; ++frame)
        if (IOUSBSimulatedSorrelDevice::StartsSecond(frame, rate))
            marked.push_back(frame);
    EXPECT_EQ(marked, (std::vector<uint64_t>{0, 60, 120, 180}));
}

TEST(IOUSBSimulatedTransfersTest, ThePacedBusFollowsTheMonotonicClockHoweverLateItsWakeUps)
{
    // Threads that keep every core busy make the pacer's wake-ups late; the
    // counter still catches up with the time that has passed, and never runs
    // ahead of it.
    IOUSBSimulatedTransfers pipes;
    UInt64 first = 0;
    ASSERT_EQ(pipes.GetBusFrameNumber(&first), kIOReturnSuccess);
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&busy] {
            while (busy.load())
                ;
        });
    const auto framesSince = [](std::chrono::steady_clock::time_point from) {
        return static_cast<UInt64>(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count() * 8000);
    };
    const auto start = std::chrono::steady_clock::now();
    pipes.StartPacing();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const UInt64 due = framesSince(start);
    UInt64 frame = first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frame - first < due && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(pipes.GetBusFrameNumber(&frame), kIOReturnSuccess);
    }
    EXPECT_GE(frame - first, due);
    EXPECT_LE(frame - first, framesSince(start) + 1);
    pipes.StopPacing();
    busy = false;
    for (std::thread& thread : load)
        thread.join();
}

} // namespace

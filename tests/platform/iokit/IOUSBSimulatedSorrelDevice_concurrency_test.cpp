// The simulated Sorrel capture device: what the bus presents by default,
// and the isochronous stream it sends at the selected bandwidth.

#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "platform/posix/PosixEnvironmentNumber.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kVendor = 0x3b7c;

TEST(IOUSBSimulatedSorrelDeviceTest, TheBusPresentsTheDeviceUnlessTheEnvironmentSaysNone)
{
    IOUSBTestingReset();
    const char* saved = getenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
    // The text is copied because the setenv below may invalidate the pointer. Afterwards the
    // pointer only tells whether the variable was set at all.
    const std::string previous = saved ? saved : "";
    setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, "none", 1);
    EXPECT_FALSE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    unsetenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable);
    // The refused call before this one must not use up the single presentation, or the device
    // could not appear now.
    EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    // Once per process.
    EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
    // If the variable was unset at the start, the unsetenv above has already brought that state
    // back.
    if (saved)
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, previous.c_str(), 1);
    IOUSBTestingReset();
}

// The reporter below is a lambda without captures, so it reaches the running test's vector through
// this pointer.
std::vector<std::string>* sReports = nullptr;

// Only "none" leaves the device out; any other value is told with its name
// and the device is presented, as when the variable is unset.
TEST(IOUSBSimulatedSorrelDeviceTest, AnyValueButNoneIsToldAndTheDeviceIsPresented)
{
    IOUSBTestingReset();
    CTestSavedEnvironment saved{IOUSBSimulatedSorrelDevice::kEnvironmentVariable};
    std::vector<std::string> reports;
    sReports = &reports;
    PosixSetEnvironmentReporter([](const std::string& message) { sReports->push_back(message); });
    // The comparison is exact: a capital letter or a trailing space already makes a value other
    // than "none", which is reported.
    const std::pair<const char*, bool> cases[] = {{"abc", true}, {"None", true}, {"none ", true}, {"", false}};
    for (const auto& [value, told] : cases) {
        SCOPED_TRACE(value);
        reports.clear();
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, value, 1);
        EXPECT_TRUE(IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kVendor));
        if (told) {
            EXPECT_EQ(reports, std::vector<std::string>{std::string("PONTARO_USB_SIM=\"") + value +
                                                        "\" is not \"none\"; the default, the simulated device, "
                                                        "is used"});
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
    // The reporter goes first, because it dereferences the pointer that is cleared next.
    PosixSetEnvironmentReporter(nullptr);
    sReports = nullptr;
    IOUSBTestingReset();
}

// A clock offset that does not parse is told, with its name and value, and
// the device runs on its own clock; in a process of its own, since the
// default device is made once per process.
TEST(IOUSBSimulatedSorrelDeviceTest, AClockOffsetThatDoesNotParseIsToldAndTheDefaultUsed)
{
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // no default device made by an earlier test exists there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // "5x" begins with a valid number, so it shows that the whole text has to parse and not just
    // its start.
    for (const char* value : {"abc", "5x"}) {
        SCOPED_TRACE(value);
        // The child must end with code 0, and the message is looked for in what it wrote to
        // standard error. It leaves through _exit, which skips exit handlers and static
        // destructors.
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
    // Samples are sent low byte first, so 0x00FF would go out as FF 00, the two bytes that open a
    // packet. The 48000 samples are one second of sound.
    for (uint64_t n = 0; n < 48000; ++n)
        EXPECT_NE(static_cast<uint16_t>(IOUSBSimulatedSorrelDevice::ToneSample(n)), 0x00FF);
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(0), 0);
    // Zero at sample 0 and full amplitude at sample 12 fit a period of 48 samples, which is 1 kHz
    // at 48000 samples a second.
    EXPECT_EQ(IOUSBSimulatedSorrelDevice::ToneSample(12), 8000);
    // 1920 pixels at 2 bytes each.
    std::vector<uint8_t> line(3840);
    // At 8 pixels a frame the marker needs 240 frames to cross 1920 pixels; steps of 17 sample
    // that sweep without drawing every frame.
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
    // The marker's left edge has brightness 200. It is at byte 0 in frame 0 and, 8 pixels of 2
    // bytes further on, at byte 16 in frame 1.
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
    // Pictures that carry the white square, counted once each however many rows of it are seen.
    int64_t pictureMarks = 0;
};

Delivered Deliver(IOUSBSimulatedSorrelDevice& device, int64_t seconds)
{
    IOUSBSimulatedTransfers& pipes = device.GetDevice()->GetTransfers();
    // Alternate 2 carries up to 0x8000 bytes an interval, which is the size each interval asks for
    // below.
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
    // The bus has 8000 intervals a second, so 10 seconds take 80000 / 160 = 500 reads.
    const int64_t reads = seconds * 8000 / kFrames;
    for (int64_t r = 0; r < reads; ++r) {
        // A read writes the received counts into this list, so each entry is set up afresh before
        // the next one.
        for (IOUSBIsocFrame& frame : frames)
            frame = IOUSBIsocFrame{0, kRequest, 0};
        // The read covers the next 160 intervals, so it completes as the bus passes them.
        UInt64 now = 0;
        EXPECT_EQ(pipes.GetBusFrameNumber(&now), kIOReturnSuccess);
        // The read starts at the bus's current interval, so consecutive reads join up without a
        // gap. Its callback does nothing, as the results are taken after the bus has been stepped.
        EXPECT_EQ(pipes.ReadIsochPipeAsync(0, 1, buffer.data(), now, kFrames, frames.data(),
                                           [](void*, IOReturn, void*) {}, nullptr),
                  kIOReturnSuccess);
        pipes.AdvanceFrames(kFrames);
        // Interval i starts at i * kRequest in the buffer however few bytes came before it, so
        // only the frActCount bytes of each are joined: interval 3 starts at 98304.
        for (UInt32 i = 0; i < kFrames; ++i)
            stream.insert(stream.end(), buffer.begin() + static_cast<ptrdiff_t>(i) * kRequest,
                          buffer.begin() + static_cast<ptrdiff_t>(i) * kRequest + frames[i].frActCount);
        // Walk the whole packets that are in.
        for (;;) {
            // A packet may be split between intervals or reads. The walk stops at an incomplete
            // header or body, and the rest waits for the next read.
            if (stream.size() - parsed < 4)
                break;
            const uint8_t* header = stream.data() + parsed;
            EXPECT_TRUE(header[0] == 0xFF && header[1] == 0x00) << "no packet at " << parsed;
            // A third byte of 0xFF marks sound, and the fourth byte then counts its frames of 4
            // bytes each: 255 frames make a packet of 4 + 1020 = 1024 bytes.
            if (header[2] == 0xFF) {
                const size_t length = 4 + 4 * size_t{header[3]};
                if (stream.size() - parsed < length)
                    break;
                delivered.soundFrames += header[3];
                parsed += length;
                continue;
            }
            // A video packet is one line: 4 header bytes and 3840 bytes of pixels, 3844 in all.
            const size_t length = 4 + 2 * 1920;
            if (stream.size() - parsed < length)
                break;
            const bool isBlanking = (header[3] & 0x20) != 0;
            // A picture is counted where the first active line follows blanking, so one that was
            // already running when the walk began would not count.
            if (!isBlanking && blanking)
                ++delivered.pictures;
            // The white square's first row: 64 rows down, 128 pixels in from the right.
            if (!isBlanking && blanking)
                inSecondMark = false;
            const uint8_t* line = header + 4;
            // Looks at the brightness of pixel 1824, byte 3648, which lies inside a square that
            // begins at pixel 1792. The flag keeps the square's further rows from counting again.
            if (!isBlanking && line[2 * (1920 - 96)] == 235 && !inSecondMark) {
                ++delivered.pictureMarks;
                inSecondMark = true;
            }
            blanking = isBlanking;
            parsed += length;
        }
        // Drops the packets already walked and keeps the unfinished tail, so the buffer does not
        // grow with the length of the stream.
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
    // The test steps the bus itself with AdvanceFrames(), so ten seconds of bus time do not depend
    // on the wall clock.
    options.realTime = false;
    IOUSBSimulatedSorrelDevice device(options);
    device.SetClockOffsetPPM(ppm);
    const Delivered delivered = Deliver(device, 10);
    // 1080p at 59.94 and 48 kHz stereo, on the device's own clock.
    const double scale = 1.0 + ppm * 1e-6;
    // At 1000 ppm the expected counts are 600.0 pictures and 480480 sound frames, against 599.4
    // and 480000 without an offset. The pictures differ by less than their tolerance, so it is the
    // sound, with a tolerance of 48 frames, that tells the offsets apart.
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
    // A valid item is a known kind, an amount and a second, as in blocks:4@7, with commas between
    // items. The last text begins with a valid item and is still refused as a whole. The same
    // device streams below, so anything one of these had scheduled would change the counts.
    for (const char* bad : {"stall", "stall:1", "stall:x@1", "stall:1@", "stall:1@2x", "fog:1@2", "pictures:-1@2",
                            "stall:1@-2", "pictures:2@1;blocks:1@2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(device.ScheduleDisturbances(bad));
    }
    ASSERT_TRUE(device.ScheduleDisturbances("blocks:4@7,pictures:6@5.5"));
    const Delivered delivered = Deliver(device, 10);
    // Six lost pictures leave 593.4, and four sound blocks of 1024 frames leave 475904.
    EXPECT_NEAR(static_cast<double>(delivered.pictures), 599.4 - 6, 2.0);
    EXPECT_NEAR(static_cast<double>(delivered.soundFrames), 480000.0 - 4 * 1024, 48.0);
    // The pictures lost from 5.5 seconds on lie between two second marks, so all ten marks still
    // arrive.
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
    // Frame n starts at n * 1001 / 60000 seconds: frame 59 at 0.984 and frame 60 at 1.001, so 60
    // is the first to start in the second after 0.
    EXPECT_EQ(marked, (std::vector<uint64_t>{0, 60, 120, 180}));
}

// The stream as the device made it before it shared its lines with the
// reads: every line drawn in full and every byte queued in one buffer, of
// which each interval sends the first whole capacity. No clock offset and
// no disturbances.
class FullRenderStream {
public:
    explicit FullRenderStream(const IOUSBSimulatedReceiverInput& input)
    {
        width = input.activeWidth;
        fieldLines = input.activeLines;
        fields = input.interlaced ? 2 : 1;
        const int32_t frameLines = fieldLines * fields;
        // Blanking lines of each field, at least one even if the totals leave no room. For 540
        // active lines in two fields out of 1125, (1125 - 1080) / 2 gives 22, and the odd line is
        // dropped.
        blanking = std::max(1, (std::max(input.totalLines, frameLines) - frameLines) / fields);
        linesPerFrame = int64_t{blanking + fieldLines} * fields;
        frameRate = input.pixelClockKHz * 1000.0 / (double(input.totalPixels) * input.totalLines) *
                    (input.interlaced ? 0.5 : 1.0);
        // The computed rate is moved to the nearest whole rate, or whole rate times 1000/1001, if
        // it is within 100 parts per million. 27000 kHz over 858 x 525 gives 59.94006: that is 0.1
        // percent off 60, so the first pass fails and the second settles on 60000/1001.
        for (const double base : {1.0, 1000.0 / 1001.0}) {
            const double standard = std::round(frameRate / base) * base;
            if (standard > 0.0 && std::fabs(frameRate / standard - 1.0) < 100e-6) {
                frameRate = standard;
                break;
            }
        }
        lineRate = frameRate * static_cast<double>(linesPerFrame);
    }

    std::vector<uint8_t> Send(uint32_t capacity, uint64_t busFrame)
    {
        // The first interval sent sets the stream's time zero, so the reference starts together
        // with the device whatever the bus counter shows.
        if (!started) {
            started = true;
            baseFrame = busFrame;
        }
        // Number of lines complete by the end of this interval, hence the + 1. It is worked out
        // from time zero and not added up, so rounding does not build up: at 31468.5 lines a
        // second, 3.93 per interval, the first interval has 3 lines and the second reaches 7.
        const auto due = static_cast<int64_t>(
            std::floor(static_cast<double>(busFrame + 1 - baseFrame) * 125e-6 * lineRate));
        const size_t frameBytes = static_cast<size_t>(linesPerFrame) * static_cast<size_t>(2 * width + 4);
        for (; linesMade < due; ++linesMade) {
            // Decided only at a frame's first line and kept until the next frame, so a picture is
            // queued whole or left out whole. It is left out when more than one full frame of
            // bytes is still waiting.
            if (linesMade % linesPerFrame == 0)
                skipping = pending.size() > frameBytes;
            AppendLine(linesMade);
        }
        // An interval carries its full capacity or nothing; a shorter remainder stays queued for a
        // later one.
        if (pending.size() < capacity)
            return {};
        std::vector<uint8_t> sent(pending.begin(), pending.begin() + capacity);
        pending.erase(pending.begin(), pending.begin() + capacity);
        return sent;
    }

private:
    void AppendLine(int64_t line)
    {
        const auto frame = static_cast<uint64_t>(line / linesPerFrame);
        const int64_t within = line % linesPerFrame;
        const int64_t fieldSpan = blanking + fieldLines;
        const auto field = static_cast<int32_t>(within / fieldSpan);
        const auto inField = static_cast<int32_t>(within % fieldSpan);
        const bool secondMark = IOUSBSimulatedSorrelDevice::StartsSecond(frame, frameRate);
        // Taken before this line's sound is added, so the quieter samples begin exactly with the
        // first line of the marked picture, even if that picture is skipped.
        if (within == 0 && secondMark) {
            markStart = samplesMade;
            marking = true;
        }
        std::vector<uint8_t> bytes(2 * static_cast<size_t>(width));
        // Bit 0x20 marks a blanking line and bit 0x40 the second field; active lines below keep
        // only the field bit.
        uint8_t flags = static_cast<uint8_t>(0x20 | (field == 1 ? 0x40 : 0));
        if (inField >= blanking) {
            // Interlaced fields take alternate rows: the first field draws rows 0, 2, 4 and the
            // second rows 1, 3, 5.
            const int32_t row = (inField - blanking) * fields + field;
            IOUSBSimulatedSorrelDevice::DrawLine(frame, row, width, fieldLines * fields, bytes.data(), secondMark);
            flags = field == 1 ? 0x40 : 0;
        } else {
            for (size_t i = 0; i < bytes.size(); i += 2) {
                // Black in video range: brightness 16 with neutral colour 128.
                bytes[i] = 16;
                bytes[i + 1] = 128;
            }
        }
        // Only the picture's bytes are held back. The sound below is still queued, so skipping
        // pictures does not cost any sound.
        if (!skipping) {
            pending.insert(pending.end(), {0xFF, 0x00, 0x00, flags});
            pending.insert(pending.end(), bytes.begin(), bytes.end());
        }
        const auto soundDue = static_cast<uint64_t>(std::floor(static_cast<double>(line + 1) * 48000 / lineRate));
        while (samplesMade < soundDue) {
            // The header holds the frame count in one byte, so a longer run is split into packets
            // of at most 255.
            const auto frames = static_cast<uint8_t>(std::min<uint64_t>(255, soundDue - samplesMade));
            pending.insert(pending.end(), {0xFF, 0x00, 0xFF, frames});
            for (uint8_t i = 0; i < frames; ++i, ++samplesMade) {
                const bool marked = marking && samplesMade >= markStart &&
                                    samplesMade - markStart < IOUSBSimulatedSorrelDevice::kSecondMarkSamples;
                const auto sample = static_cast<uint16_t>(IOUSBSimulatedSorrelDevice::ToneSample(samplesMade, marked));
                const auto low = static_cast<uint8_t>(sample);
                const auto high = static_cast<uint8_t>(sample >> 8);
                // Left and right carry the same sample, each with its low byte first.
                pending.insert(pending.end(), {low, high, low, high});
            }
        }
    }

    int32_t width = 0;
    int32_t fieldLines = 0;
    int32_t fields = 1;
    int32_t blanking = 0;
    int64_t linesPerFrame = 0;
    double frameRate = 0.0;
    double lineRate = 0.0;
    bool started = false;
    uint64_t baseFrame = 0;
    int64_t linesMade = 0;
    uint64_t samplesMade = 0;
    uint64_t markStart = 0;
    bool marking = false;
    bool skipping = false;
    std::vector<uint8_t> pending;
};

struct StreamCase {
    const char* name;
    IOUSBSimulatedReceiverInput input;
    UInt8 alternate;
    UInt16 request;
    // One read covers 160 intervals, 20 ms of bus time, so 50 reads are one second.
    int32_t reads;
};

IOUSBSimulatedReceiverInput Input(int32_t width, int32_t lines, int32_t totalPixels, int32_t totalLines,
                                  int32_t pixelClockKHz, bool interlaced)
{
    IOUSBSimulatedReceiverInput input;
    input.activeWidth = width;
    input.activeLines = lines;
    input.totalPixels = totalPixels;
    input.totalLines = totalLines;
    input.pixelClockKHz = pixelClockKHz;
    input.interlaced = interlaced;
    return input;
}

// Every interval's bytes equal the full render's, over seconds of pictures
// (second marks, the marker's whole sweep in the longest), at bandwidths
// that send every picture, leave the pipe idle between lines, or cannot
// carry every picture; and in intervals shorter than a line.
TEST(IOUSBSimulatedSorrelDeviceTest, TheStreamEqualsAFullRenderOfEveryLine)
{
    // The request of 3001 bytes is shorter than one 3844-byte line packet, so packets get split
    // there. The odd request sizes and the odd width put those splits at changing offsets.
    const StreamCase cases[] = {
        {"1080p59.94, the road's bandwidth", IOUSBSimulatedSorrelDevice::Input1080p5994(), 2, 0x8000, 50 * 5},
        {"1080p59.94, more than it needs", IOUSBSimulatedSorrelDevice::Input1080p5994(), 3, 0xC000, 50 * 2},
        {"1080p59.94, too little: pictures lost", IOUSBSimulatedSorrelDevice::Input1080p5994(), 1, 0x4000, 50 * 2},
        {"1080i29.97 in intervals shorter than a line", Input(1920, 540, 2200, 1125, 74176, true), 2, 3001, 50 * 2},
        {"480p59.94 of odd requests", Input(720, 480, 858, 525, 27000, false), 1, 0x3FFF, 50 * 2},
        {"odd width", Input(1279, 720, 1650, 750, 74250, false), 2, 0x7FFF, 50},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        IOUSBTestingReset();
        IOUSBSimulatedSorrelDevice::Options options;
        options.vendorID = kVendor;
        options.realTime = false;
        IOUSBSimulatedSorrelDevice device(options);
        device.SetInput(c.input);
        FullRenderStream reference(c.input);
        IOUSBSimulatedTransfers& pipes = device.GetDevice()->GetTransfers();
        pipes.SetAlternate(0, c.alternate);
        // Capacity of the selected alternate: 0x4000 bytes for 1, 0x8000 for 2 and 0xC000 for 3.
        const UInt32 perInterval = 0x4000u * c.alternate;
        constexpr UInt32 kFrames = 160;
        std::vector<uint8_t> buffer(kFrames * size_t{c.request});
        std::vector<IOUSBIsocFrame> frames(kFrames);
        int64_t sent = 0;
        for (int32_t r = 0; r < c.reads && !HasFailure(); ++r) {
            for (IOUSBIsocFrame& frame : frames)
                frame = IOUSBIsocFrame{0, c.request, 0};
            UInt64 now = 0;
            ASSERT_EQ(pipes.GetBusFrameNumber(&now), kIOReturnSuccess);
            ASSERT_EQ(pipes.ReadIsochPipeAsync(0, 1, buffer.data(), now, kFrames, frames.data(),
                                               [](void*, IOReturn, void*) {}, nullptr),
                      kIOReturnSuccess);
            pipes.AdvanceFrames(kFrames);
            for (UInt32 i = 0; i < kFrames; ++i) {
                // The reference is asked for the same bus interval the device filled, and for no
                // more than both the request and the alternate allow.
                const std::vector<uint8_t> expected = reference.Send(std::min<UInt32>(c.request, perInterval), now + i);
                // The sizes must match before the bytes are compared, because std::equal reads as
                // many bytes from the buffer as the reference sent.
                ASSERT_EQ(frames[i].frActCount, expected.size()) << "read " << r << ", interval " << i;
                const uint8_t* got = buffer.data() + size_t{i} * c.request;
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got)) << "read " << r << ", interval " << i;
                sent += frames[i].frActCount;
            }
        }
        // Two streams that both stayed empty would agree in every interval, so some bytes must
        // have been sent.
        EXPECT_GT(sent, 0);
    }
    IOUSBTestingReset();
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
    // Two spinning threads for each core. hardware_concurrency() may return 0 when the number is
    // unknown, and then 1 is used.
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&busy] {
            while (busy.load())
                ;
        });
    const auto framesSince = [](std::chrono::steady_clock::time_point from) {
        // The bus counts 8000 intervals a second, so 1.5 seconds come to 12000.
        return static_cast<UInt64>(std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count() * 8000);
    };
    // Taken before pacing starts, so the time measured is never shorter than the time the pacer
    // has run; the upper bound below relies on that.
    const auto start = std::chrono::steady_clock::now();
    pipes.StartPacing();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The goal is fixed once here. If it moved on with the clock, the wait below could chase it
    // without end.
    const UInt64 due = framesSince(start);
    UInt64 frame = first;
    // A counter that stands still ends the wait after 30 seconds and fails the check below instead
    // of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frame - first < due && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(pipes.GetBusFrameNumber(&frame), kIOReturnSuccess);
    }
    EXPECT_GE(frame - first, due);
    // The clock is read again after the counter, so this bound already includes the time spent
    // waiting; the 1 allows for rounding down.
    EXPECT_LE(frame - first, framesSince(start) + 1);
    pipes.StopPacing();
    // The spinning threads end only when they see this flag, so it has to change before they are
    // joined.
    busy = false;
    for (std::thread& thread : load)
        thread.join();
}

} // namespace

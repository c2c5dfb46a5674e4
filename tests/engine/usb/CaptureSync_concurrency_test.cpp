// Picture and sound of a capture device stay together on the manual engine
// clock: the simulated device's isochronous stream, the reader client, the
// capture source's picture queue and audio ring, and the processor's ticks
// (a picture every 1001/60 ms, a 20 ms block). The device marks each of its
// seconds in both media; after a disturbance (a stalled delivery, pictures
// or sound left out of the stream) at start-up or later, and with the
// device's clock off by up to 1000 ppm, every second's marks lie within one
// picture of each other from a second after the disturbance on.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/queues/KTAVRingBuffer.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/engine/usb/ManualCaptureRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ManualCapture;

constexpr double kPictureUs = 1001000.0 / 60.0;

// Jitter: from its time on, reads reach the parser late by one or two reads
// (20 or 40 ms) now and then, as on a busy host.
enum class Kind { None, Stall, Pictures, Blocks, Jitter };

struct Disturbance {
    Kind kind = Kind::None;
    double amount = 0.0; // seconds of stall, or pictures or blocks left out
    double at = 0.0;     // seconds of run time
};

struct CaptureRun {
    // Per second of run time: pictures the canvas took, the largest offset
    // of its mark pairs (sound minus picture, ms) and whether it had one.
    std::vector<int> pictures;
    std::vector<double> worstOffset;
    std::vector<int> pairs;
    // Per second: pictures the drift left out; one of them may have been
    // the one that carried the second's mark.
    std::vector<int> leftOut;
    std::vector<double> offsets;
    // The stamps of the pictures the stream delivered, in order.
    std::vector<int64_t> pictureStamps;
    int64_t soundMarks = 0;
    int64_t pictureMarks = 0;
    int64_t repeatedSteps = 0;
    int64_t droppedSteps = 0;
    int64_t picturesLeftOut = 0;
    int64_t picturesRepeated = 0;
};

// The white square of a second's first picture.
bool HasPictureMark(const KTAVVideoBufferPtr& picture)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(picture, &ram);
    if (!ram)
        return false;
    const int32_t x = kWidth - IOUSBSimulatedSorrelDevice::kSecondMarkRightMargin -
                      IOUSBSimulatedSorrelDevice::kSecondMarkSize / 2;
    const int32_t y = IOUSBSimulatedSorrelDevice::kSecondMarkTop + IOUSBSimulatedSorrelDevice::kSecondMarkSize / 2;
    const size_t at = static_cast<size_t>(y) * kWidth * 2 + static_cast<size_t>(x) * 2;
    return at < static_cast<size_t>(ram->GetSize()) && ram->GetData()[at] >= 230;
}

CaptureRun RunCapture(double ppm, double seconds, const Disturbance& disturbance)
{
    CaptureRun run;
    const auto secondCount = static_cast<size_t>(seconds) + 2;
    run.pictures.assign(secondCount, 0);
    run.worstOffset.assign(secondCount, 0.0);
    run.pairs.assign(secondCount, 0);
    run.leftOut.assign(secondCount, 0);
    ManualCapture::Rig rig("sync", ppm, ManualCapture::Rig::Deliver::PicturesAndSound);
    const auto& source = rig.source;
    const auto& ring = rig.ring;
    if (!ring)
        return run;

    std::vector<uint8_t> span;
    std::vector<uint8_t> held;
    int heldReads = 0;
    uint32_t random = 12345;
    int64_t videoDue = kStart;
    double videoFraction = 0.0;
    int64_t audioDue = kStart;
    bool disturbed = disturbance.kind == Kind::None;
    // Marks seen, by stamp: a picture mark waits for its sound mark and the
    // other way round, within half a second.
    std::vector<int64_t> pictureMarks;
    std::vector<int64_t> soundMarks;
    bool lastPictureMarked = false;
    int64_t quietRun = 0;
    int64_t lastLoud = -1;
    const auto second = [](int64_t now) { return static_cast<size_t>((now - kStart) / 1000000); };
    const auto pair = [&](int64_t now) {
        for (auto p = pictureMarks.begin(); p != pictureMarks.end();) {
            auto s = std::find_if(soundMarks.begin(), soundMarks.end(),
                                  [&](int64_t m) { return std::llabs(m - *p) < 500000; });
            if (s != soundMarks.end()) {
                const double offset = static_cast<double>(*s - *p) / 1000.0;
                const size_t n = std::min(second(now), run.pairs.size() - 1);
                ++run.pairs[n];
                run.offsets.push_back(offset);
                if (std::fabs(offset) > std::fabs(run.worstOffset[n]))
                    run.worstOffset[n] = offset;
                soundMarks.erase(s);
                p = pictureMarks.erase(p);
            } else if (*p < now - 1000000) {
                p = pictureMarks.erase(p);
            } else {
                ++p;
            }
        }
        soundMarks.erase(std::remove_if(soundMarks.begin(), soundMarks.end(),
                                        [&](int64_t m) { return m < now - 1000000; }),
                         soundMarks.end());
    };

    const auto reads = static_cast<int64_t>(seconds * 1e6 / (kFramesPerRead * 125));
    for (int64_t r = 0; r < reads; ++r) {
        const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
        if (!disturbed && now - kStart >= static_cast<int64_t>(disturbance.at * 1e6)) {
            disturbed = true;
            if (disturbance.kind == Kind::Stall)
                rig.device.StallDelivery(disturbance.amount);
            else if (disturbance.kind == Kind::Pictures)
                rig.device.LeaveOutPictures(static_cast<int32_t>(disturbance.amount));
            else if (disturbance.kind == Kind::Blocks)
                rig.device.LeaveOutSoundBlocks(static_cast<int32_t>(disturbance.amount));
        }
        span = rig.Read();
        if (disturbed && disturbance.kind == Kind::Jitter) {
            // Held back now and then for one or two reads, then parsed with the next.
            random = random * 1664525u + 1013904223u;
            held.insert(held.end(), span.begin(), span.end());
            span.clear();
            if (heldReads > 0) {
                --heldReads;
            } else if ((random >> 24) < 77) {
                heldReads = 1 + static_cast<int>((random >> 8) & 1);
            }
            if (heldReads == 0)
                span.swap(held);
        }
        rig.Parse(span);

        // The canvas's ticks due by now, in time order.
        const int64_t at = KTAVTimestamp::Now().GetMicroseconds();
        while (std::min(videoDue, audioDue) + kDelayUs <= at) {
            if (videoDue <= audioDue) {
                const KTAVTimestamp time(videoDue);
                (void)source->RequestVideoFrame(time, -1);
                KTAVVideoBufferPtr picture;
                if (source->PullVideoFrame(time, &picture, -1).Succeeded() && picture) {
                    ++run.pictures[std::min(second(videoDue), run.pictures.size() - 1)];
                    const bool marked = HasPictureMark(picture);
                    if (marked && !lastPictureMarked) {
                        pictureMarks.push_back(picture->GetTimestamp().GetMicroseconds());
                        ++run.pictureMarks;
                    }
                    lastPictureMarked = marked;
                }
                const int64_t leftOut = source->GetPicturesLeftOut();
                run.leftOut[std::min(second(videoDue), run.leftOut.size() - 1)] +=
                    static_cast<int>(leftOut - run.picturesLeftOut);
                run.picturesLeftOut = leftOut;
                videoFraction += kPictureUs;
                const auto step = static_cast<int64_t>(videoFraction);
                videoFraction -= static_cast<double>(step);
                videoDue += step;
            } else {
                const KTAVTimestamp time(audioDue);
                (void)source->RequestAudioFrame(time, KTAVDuration(kBlockUs), -1);
                KTAVAudioBufferPtr block;
                if (source->PullAudioBuffer(time, &block, KTAVDuration(kBlockUs), -1).Succeeded() && block) {
                    std::shared_ptr<KTAVBufferRAM> ram;
                    KTAVMediaBufferReadLock lock(block, &ram);
                    const auto* samples = reinterpret_cast<const float*>(ram->GetData());
                    const int64_t count = ram->GetSize() / 8;
                    const int64_t stamp = block->GetTimestamp().GetMicroseconds();
                    // The tone at half its level for longer than a zero
                    // crossing takes: a mark, from the last loud sample on.
                    const float loud = 0.6f * IOUSBSimulatedSorrelDevice::kToneAmplitude / 32767.0f;
                    for (int64_t i = 0; i < count; ++i) {
                        if (std::fabs(samples[2 * i]) > loud) {
                            if (quietRun >= 240 && lastLoud >= 0) {
                                soundMarks.push_back(lastLoud);
                                ++run.soundMarks;
                            }
                            quietRun = 0;
                            lastLoud = stamp + (i + 1) * 1000000 / 48000;
                        } else {
                            ++quietRun;
                        }
                    }
                }
                audioDue += kBlockUs;
            }
            pair(at);
        }
    }
    run.repeatedSteps = ring->GetRepeatedBlockCount();
    run.droppedSteps = ring->GetDroppedBlockCount();
    run.picturesLeftOut = source->GetPicturesLeftOut();
    run.picturesRepeated = source->GetPicturesRepeated();
    run.pictureStamps = rig.pictureStamps;
    return run;
}

struct Case {
    std::string name;
    Disturbance disturbance;
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Case, double>>& info)
{
    const double ppm = std::get<1>(info.param);
    return std::get<0>(info.param).name +
           (ppm < 0 ? "_Slow1000ppm" : ppm > 0 ? "_Fast1000ppm" : "_Exact");
}

class CaptureSyncTest : public ::testing::TestWithParam<std::tuple<Case, double>> {
protected:
    void SetUp() override { IOUSBTestingReset(); }
    void TearDown() override { IOUSBTestingReset(); }
};

constexpr double kOnePictureMs = 1001.0 / 60.0;

TEST_P(CaptureSyncTest, EverySecondsMarksStayWithinOnePictureAfterADisturbance)
{
    const auto& [entry, ppm] = GetParam();
    constexpr double kSeconds = 40.0;
    const CaptureRun run = RunCapture(ppm, kSeconds, entry.disturbance);
    // From a second after the disturbance (and the start-up) on, every
    // whole second holds a mark pair, within one picture, and no second
    // holds more than 61 pictures.
    const double stallSeconds = entry.disturbance.kind == Kind::Stall ? entry.disturbance.amount : 0.0;
    const auto from = static_cast<size_t>(std::ceil(std::max(2.0, entry.disturbance.at + stallSeconds + 1.0)));
    for (size_t n = from; n + 2 < run.pairs.size(); ++n) {
        EXPECT_GE(run.pairs[n] + run.leftOut[n], 1) << "second " << n;
        EXPECT_LE(std::fabs(run.worstOffset[n]), kOnePictureMs) << "second " << n;
    }
    for (size_t n = 0; n < run.pictures.size(); ++n)
        EXPECT_LE(run.pictures[n], 61) << "second " << n;
    // The stream's pictures are stamped one picture time apart, within
    // 0.1 ms, while the correction follows the drift and the late reads:
    // no receiver sees a stamp out of step.
    const auto judged = kStart + static_cast<int64_t>(from) * 1000000;
    int64_t outOfStep = 0;
    for (size_t i = 1; i < run.pictureStamps.size(); ++i) {
        if (run.pictureStamps[i - 1] >= judged &&
            std::fabs(static_cast<double>(run.pictureStamps[i] - run.pictureStamps[i - 1]) - kPictureUs) > 100.0)
            ++outOfStep;
    }
    EXPECT_EQ(outOfStep, 0);
    // Late arrivals on a true clock cost nothing: no picture or sound is
    // left out or repeated for them.
    if (entry.disturbance.kind == Kind::Jitter && ppm == 0.0) {
        EXPECT_EQ(run.repeatedSteps + run.droppedSteps, 0);
        EXPECT_EQ(run.picturesLeftOut + run.picturesRepeated, 0);
    }
}

// Every stall and every loss, at start-up and ten seconds in.
std::vector<Case> Cases()
{
    const std::pair<const char*, Disturbance> kinds[] = {
        {"Stall20ms", {Kind::Stall, 0.02, 0}},       {"Stall40ms", {Kind::Stall, 0.04, 0}},
        {"Stall100ms", {Kind::Stall, 0.1, 0}},       {"Stall600ms", {Kind::Stall, 0.6, 0}},
        {"Stall1s", {Kind::Stall, 1.0, 0}},          {"Stall5s", {Kind::Stall, 5.0, 0}},
        {"OnePictureLeftOut", {Kind::Pictures, 1, 0}}, {"TwoPicturesLeftOut", {Kind::Pictures, 2, 0}},
        {"TenPicturesLeftOut", {Kind::Pictures, 10, 0}}, {"OneBlockLeftOut", {Kind::Blocks, 1, 0}},
        {"FiveBlocksLeftOut", {Kind::Blocks, 5, 0}},
    };
    std::vector<Case> cases = {{"Undisturbed", {Kind::None, 0, 0}}, {"LateReadsFromTheStart", {Kind::Jitter, 0, 0}}};
    for (const auto& [name, disturbance] : kinds) {
        for (const auto& [when, at] : {std::pair{"AtStart", 0.5}, std::pair{"Later", 10.0}}) {
            Disturbance timed = disturbance;
            timed.at = at;
            cases.push_back({std::string(name) + when, timed});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Disturbances, CaptureSyncTest,
                         ::testing::Combine(::testing::ValuesIn(Cases()), ::testing::Values(-1000.0, 0.0, 1000.0)),
                         CaseName);

// Ten minutes of a drifting device after a stall: the drift is absorbed by
// both media together, each correction counted.
TEST(CaptureSyncLongTest, TenMinutesOfADriftingDeviceStayInStep)
{
    IOUSBTestingReset();
    for (const double ppm : {-1000.0, 1000.0}) {
        const CaptureRun run = RunCapture(ppm, 600.0, {Kind::Stall, 0.1, 10});
        for (size_t n = 12; n + 2 < run.pairs.size(); ++n) {
            ASSERT_GE(run.pairs[n] + run.leftOut[n], 1) << ppm << " ppm, second " << n;
            ASSERT_LE(std::fabs(run.worstOffset[n]), kOnePictureMs) << ppm << " ppm, second " << n;
        }
        // 1000 ppm of ten minutes is 0.6 s: about 36 pictures each way.
        if (ppm > 0) {
            EXPECT_NEAR(run.picturesLeftOut, 36, 6);
            EXPECT_GT(run.droppedSteps, 400);
        } else {
            EXPECT_NEAR(run.picturesRepeated, 36, 6);
            EXPECT_GT(run.repeatedSteps, 400);
        }
    }
    IOUSBTestingReset();
}

// Four hours of a true clock: nothing dropped or repeated, and the marks
// within 2 ms at the end. Hours of device time are too slow under the
// sanitizers, which the other cases cover.
TEST(CaptureSyncLongTest, FourHoursOfATrueClockEndWithinTwoMilliseconds)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "hours of device time under a sanitizer";
#endif
    IOUSBTestingReset();
    const CaptureRun run = RunCapture(0.0, 4 * 3600.0, {});
    ASSERT_GT(run.offsets.size(), 14000u);
    for (size_t i = run.offsets.size() - 60; i < run.offsets.size(); ++i)
        EXPECT_LE(std::fabs(run.offsets[i]), 2.0) << i;
    EXPECT_EQ(run.repeatedSteps + run.droppedSteps, 0);
    EXPECT_EQ(run.picturesLeftOut + run.picturesRepeated, 0);
    IOUSBTestingReset();
}

} // namespace

// Compression and decompression sessions of the VideoToolbox stand-in: the
// handlers' thread and order, the samples and pictures they get, scripted
// refusals, and a real encode and decode through libavcodec.

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVPixelBufferPool.h"
#include "platform/videotoolbox/VTCompressionSession.h"
#include "platform/videotoolbox/VTDecompressionSession.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// libx265 keeps a few small blocks of every encoder it opens until the
// process ends; they are the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}

namespace {

using Bytes = std::vector<uint8_t>;

// What the handlers leave for the test thread, with mutex guarding all of it. The samples,
// keyFrames and times lists grow together, so one index means the same delivered frame in each,
// while threads gets an entry for dropped frames as well. A drop shifts later indices: with frame
// 3 dropped, frame 4 sits at index 3.
struct Output {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> samples;
    std::vector<bool> keyFrames;
    std::vector<int64_t> times;
    std::vector<std::thread::id> threads;
    int dropped = 0;
    std::vector<OSStatus> failures; // the status of each dropped frame, for the failure message
    std::vector<Bytes> parameterSets;

    // Dropped frames count towards the total, or a test that expects a drop would wait out the
    // whole minute: four samples and one drop satisfy a count of 5. Returns false when the time
    // runs out.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60),
                                [&] { return samples.size() + static_cast<size_t>(dropped) >= count; });
    }
};

// Called from the output handlers. Everything is copied out of the sample here, so Output keeps no
// pointer into it once the handler returns, and waiters are notified on both ways out.
void Record(Output& output, OSStatus status, CMSampleBufferRef sample)
{
    std::lock_guard<std::mutex> lock(output.mutex);
    output.threads.push_back(std::this_thread::get_id());
    // A null sample counts as a drop even with status 0, in which case failures gets a 0.
    if (status != 0 || sample == nullptr) {
        ++output.dropped;
        output.failures.push_back(status);
        output.changed.notify_all();
        return;
    }
    CMBlockBufferRef data = CMSampleBufferGetDataBuffer(sample);
    Bytes bytes(CMBlockBufferGetDataLength(data));
    CMBlockBufferCopyDataBytes(data, 0, bytes.size(), bytes.data());
    output.samples.push_back(bytes);
    CFArrayRef attachments = CMSampleBufferGetSampleAttachmentsArray(sample, false);
    const auto* first = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(attachments, 0));
    // A key frame is marked by the absence of NotSync, so the test is for the key's presence and
    // its value is not read.
    output.keyFrames.push_back(!CFDictionaryContainsKey(first, kCMSampleAttachmentKey_NotSync));
    output.times.push_back(CMTimeConvertScale(CMSampleBufferGetPresentationTimeStamp(sample), 1000000).value);
    CMFormatDescriptionRef description = CMSampleBufferGetFormatDescription(sample);
    size_t count = 0;
    const bool hevc = CMFormatDescriptionGetMediaSubType(description) == kCMVideoCodecType_HEVC;
    // Both getters share one signature, so a single pointer serves both codecs. The first call
    // passes null for everything but the count; the loop then asks for each set.
    const auto at = hevc ? CMVideoFormatDescriptionGetHEVCParameterSetAtIndex
                         : CMVideoFormatDescriptionGetH264ParameterSetAtIndex;
    at(description, 0, nullptr, nullptr, &count, nullptr);
    // Each sample replaces the sets of the one before, so after a run the list belongs to the last
    // delivered sample.
    output.parameterSets.clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* set = nullptr;
        size_t size = 0;
        at(description, i, &set, &size, nullptr, nullptr);
        // The getter returns a pointer into the description's own memory, hence the copy.
        output.parameterSets.emplace_back(set, set + size);
    }
    output.changed.notify_all();
}

// No output callback is given, so frames go in through the call that takes a handler. The caller
// owns the session and must release it. Failure is reported with EXPECT because gtest's ASSERT
// macros need a function that returns void.
VTCompressionSessionRef MakeEncoder(int32_t width, int32_t height, CMVideoCodecType codec)
{
    VTCompressionSessionRef session = nullptr;
    EXPECT_EQ(VTCompressionSessionCreate(nullptr, width, height, codec, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &session),
              0);
    return session;
}

// A pool picture: a horizontal gradient that moves with the index.
CVPixelBufferRef Picture(VTCompressionSessionRef session, int index)
{
    CVPixelBufferRef pixels = nullptr;
    EXPECT_EQ(CVPixelBufferPoolCreatePixelBuffer(nullptr, VTCompressionSessionGetPixelBufferPool(session), &pixels),
              kCVReturnSuccess);
    CVPixelBufferLockBaseAddress(pixels, 0);
    for (size_t plane = 0; plane < 2; ++plane) {
        auto* base = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(pixels, plane));
        // Whole rows are filled, padding included. Plane 0 is brightness, and its sum wraps at
        // 256: index 2, row 0, byte 250 gives 258, stored as 2. Plane 1 is colour, where 128 is
        // neutral, so the picture is grey.
        for (size_t row = 0; row < CVPixelBufferGetHeightOfPlane(pixels, plane); ++row)
            for (size_t i = 0; i < CVPixelBufferGetBytesPerRowOfPlane(pixels, plane); ++i)
                base[row * CVPixelBufferGetBytesPerRowOfPlane(pixels, plane) + i] =
                    static_cast<uint8_t>(plane == 0 ? (i + row + index * 4) : 128);
    }
    CVPixelBufferUnlockBaseAddress(pixels, 0);
    return pixels;
}

class VTSessionsTest : public ::testing::Test {
protected:
    // The backend, script and handler gate are set through free functions, not on a session, so
    // they are reset on both sides of a test. TearDown runs even when an ASSERT leaves the body
    // early.
    void SetUp() override { VTTestingReset(); }
    void TearDown() override { VTTestingReset(); }
};

TEST_F(VTSessionsTest, ScriptedHandlersRunInOrderOnTheSessionsThread)
{
    VTTestingSetBackend(VTTestingBackend::Scripted);
    VTTestingEncoderScript script;
    // Each sample gets two NAL units of 5 and 9 bytes, every second frame (0, 2 and 4) is a key
    // frame, and frame 3 yields a null sample.
    script.nalSizes = {5, 9};
    script.keyFrameInterval = 2;
    script.nullSampleFrames = {3};
    VTTestingSetEncoderScript(script);
    VTCompressionSessionRef session = MakeEncoder(64, 36, kCMVideoCodecType_H264);
    Output output;
    // The gate has to close before the first frame goes in, or a handler could run before the
    // check that nothing has come out.
    VTTestingSetHandlerGateClosed(true);
    for (int i = 0; i < 5; ++i) {
        CVPixelBufferRef pixels = Picture(session, i);
        VTEncodeInfoFlags flags = 0;
        EXPECT_EQ(VTCompressionSessionEncodeFrameWithOutputHandler(
                      session, pixels, CMTimeMake(i * 1000, 1000000), CMTimeMake(1000, 1000000), nullptr, &flags,
                      [&output](OSStatus status, VTEncodeInfoFlags, CMSampleBufferRef sample) {
                          Record(output, status, sample);
                      }),
                  0);
        EXPECT_EQ(flags, kVTEncodeInfo_Asynchronous);
        CVPixelBufferRelease(pixels);
    }
    // Nothing came out while the gate was closed: the submitter never waited.
    {
        std::lock_guard<std::mutex> lock(output.mutex);
        EXPECT_TRUE(output.samples.empty());
    }
    VTTestingSetHandlerGateClosed(false);
    // An ASSERT, as the lines below index samples[0] and threads[0]. After five results no handler
    // is left to run, so output is read without the lock.
    ASSERT_TRUE(output.WaitFor(5));
    EXPECT_EQ(output.dropped, 1);
    // Frame 3 was dropped, so 3000 is missing here and the last entry of both lists is frame 4, a
    // key frame.
    EXPECT_EQ(output.times, (std::vector<int64_t>{0, 1000, 2000, 4000}));
    EXPECT_EQ(output.keyFrames, (std::vector<bool>{true, false, true, true}));
    // Each NAL unit has a 4-byte length in front of it, which makes 22 bytes in all.
    EXPECT_EQ(output.samples[0].size(), 4u + 5u + 4u + 9u);
    // The length is big-endian, and 0x65 is the H.264 header byte of an IDR slice: its low five
    // bits are 5.
    EXPECT_EQ(Bytes(output.samples[0].begin(), output.samples[0].begin() + 5), (Bytes{0, 0, 0, 5, 0x65}));
    EXPECT_EQ(output.parameterSets.size(), 2u);
    for (std::thread::id thread : output.threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, output.threads[0]);
    }
    EXPECT_EQ(VTTestingGetLastCompressionSession().framesSubmitted, 5);
    // Invalidating ends the session's work but not the object: it still answers calls, with a null
    // pool and an error, until CFRelease drops the last reference and the alive count reaches 0.
    VTCompressionSessionInvalidate(session);
    EXPECT_EQ(VTCompressionSessionGetPixelBufferPool(session), nullptr);
    EXPECT_EQ(VTSessionSetProperty(session, kVTCompressionPropertyKey_RealTime, kCFBooleanTrue), kVTInvalidSessionErr);
    CFRelease(session);
    EXPECT_EQ(VTTestingSessionsAlive(), 0);
}

TEST_F(VTSessionsTest, ScriptedRefusals)
{
    VTTestingSetBackend(VTTestingBackend::Scripted);
    VTTestingEncoderScript script;
    script.refusedProperties = {"RealTime"};
    script.refusedFrames = {0};
    VTTestingSetEncoderScript(script);
    VTCompressionSessionRef session = MakeEncoder(64, 36, kCMVideoCodecType_HEVC);
    EXPECT_EQ(VTSessionSetProperty(session, kVTCompressionPropertyKey_RealTime, kCFBooleanTrue),
              kVTPropertyNotSupportedErr);
    EXPECT_EQ(VTSessionSetProperty(session, kVTCompressionPropertyKey_AllowFrameReordering, kCFBooleanFalse), 0);
    CVPixelBufferRef pixels = Picture(session, 0);
    // The refusal of frame 0 arrives as the call's return value, so the handler has nothing to
    // check.
    EXPECT_NE(VTCompressionSessionEncodeFrameWithOutputHandler(session, pixels, CMTimeMake(0, 1000000),
                                                              CMTimeMake(1000, 1000000), nullptr, nullptr,
                                                              [](OSStatus, VTEncodeInfoFlags, CMSampleBufferRef) {}),
              0);
    CVPixelBufferRelease(pixels);
    CFRelease(session);
    script = VTTestingEncoderScript();
    script.failCreate = true;
    VTTestingSetEncoderScript(script);
    VTCompressionSessionRef refused = nullptr;
    EXPECT_NE(VTCompressionSessionCreate(nullptr, 64, 36, kCMVideoCodecType_H264, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, &refused),
              0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(VTCompressionSessionCreate(nullptr, 64, 36, 0x6D703476, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &refused),
              0);
}

// libx264 and libx265 through a compression session, their samples back
// through a decompression session: every picture comes back at its size.
class VTSessionsRoundTripTest : public VTSessionsTest, public testing::WithParamInterface<CMVideoCodecType> {};

// Ten pictures are encoded, the stream's parameter sets are built into a new format description,
// and each sample is wrapped again and decoded. The codecs are lossy, so the checks are on count
// and size rather than on pixel values.
TEST_P(VTSessionsRoundTripTest, EncodedSamplesDecodeToPictures)
{
    const CMVideoCodecType codec = GetParam();
    VTCompressionSessionRef encoder = MakeEncoder(160, 96, codec);
    // Without reordering, samples come out in the order the pictures went in, so keyFrames[4]
    // speaks about picture 4.
    VTSessionSetProperty(encoder, kVTCompressionPropertyKey_AllowFrameReordering, kCFBooleanFalse);
    VTSessionSetProperty(encoder, kVTCompressionPropertyKey_RealTime, kCFBooleanTrue);
    const int64_t interval = 4;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &interval);
    VTSessionSetProperty(encoder, kVTCompressionPropertyKey_MaxKeyFrameInterval, number);
    CFRelease(number);
    Output output;
    constexpr int kFrames = 10;
    for (int i = 0; i < kFrames; ++i) {
        CVPixelBufferRef pixels = Picture(encoder, i);
        ASSERT_EQ(VTCompressionSessionEncodeFrameWithOutputHandler(
                      encoder, pixels, CMTimeMake(i * 20000, 1000000), CMTimeMake(20000, 1000000), nullptr, nullptr,
                      [&output](OSStatus status, VTEncodeInfoFlags, CMSampleBufferRef sample) {
                          Record(output, status, sample);
                      }),
                  0);
        CVPixelBufferRelease(pixels);
    }
    // An invalid time means all pending frames. The call returns after their handlers have run, so
    // output is read below with neither WaitFor nor the lock.
    EXPECT_EQ(VTCompressionSessionCompleteFrames(encoder, kCMTimeInvalid), 0);
    CFRelease(encoder);
    ASSERT_EQ(output.samples.size(), static_cast<size_t>(kFrames)) << testing::PrintToString(output.failures);
    EXPECT_EQ(output.dropped, 0);
    EXPECT_TRUE(output.keyFrames[0]);
    // With key frames at most 4 frames apart, frame 4 is the latest place for the second one.
    EXPECT_TRUE(output.keyFrames[4]);
    EXPECT_FALSE(output.keyFrames[1]);
    // HEVC has a VPS in addition to the SPS and PPS.
    EXPECT_EQ(output.parameterSets.size(), codec == kCMVideoCodecType_HEVC ? 3u : 2u);

    std::vector<const uint8_t*> pointers;
    std::vector<size_t> sizes;
    for (const Bytes& set : output.parameterSets) {
        pointers.push_back(set.data());
        sizes.push_back(set.size());
    }
    CMFormatDescriptionRef description = nullptr;
    // The 4 is the size of the length field in front of each NAL unit and must match the samples.
    // The HEVC call takes one more argument, for extensions.
    if (codec == kCMVideoCodecType_HEVC)
        ASSERT_EQ(CMVideoFormatDescriptionCreateFromHEVCParameterSets(nullptr, pointers.size(), pointers.data(),
                                                                      sizes.data(), 4, nullptr, &description),
                  0);
    else
        ASSERT_EQ(CMVideoFormatDescriptionCreateFromH264ParameterSets(nullptr, pointers.size(), pointers.data(),
                                                                      sizes.data(), 4, &description),
                  0);
    VTDecompressionSessionRef decoder = nullptr;
    ASSERT_EQ(VTDecompressionSessionCreate(nullptr, description, nullptr, nullptr, nullptr, &decoder), 0);
    std::mutex mutex;
    std::vector<std::pair<size_t, size_t>> pictures;
    for (size_t i = 0; i < output.samples.size(); ++i) {
        CMBlockBufferRef block = nullptr;
        // With kCFAllocatorNull the block buffer borrows the vector's bytes and does not free
        // them, so output.samples must stay unchanged until decoding is done.
        ASSERT_EQ(CMBlockBufferCreateWithMemoryBlock(nullptr, output.samples[i].data(), output.samples[i].size(),
                                                     kCFAllocatorNull, nullptr, 0, output.samples[i].size(), 0,
                                                     &block),
                  kCMBlockBufferNoErr);
        const CMSampleTimingInfo timing{CMTimeMake(20000, 1000000), kCMTimeInvalid,
                                        CMTimeMake(static_cast<int64_t>(i) * 20000, 1000000)};
        CMSampleBufferRef sample = nullptr;
        ASSERT_EQ(CMSampleBufferCreate(nullptr, block, true, nullptr, nullptr, description, 1, 1, &timing, 0, nullptr,
                                       &sample),
                  0);
        CFRelease(block);
        VTDecompressionSessionDecodeFrameWithOutputHandler(
            decoder, sample, 9, nullptr,
            [&](OSStatus status, VTDecodeInfoFlags, CVImageBufferRef image, CMTime, CMTime) {
                std::lock_guard<std::mutex> lock(mutex);
                if (status == 0 && image != nullptr)
                    pictures.emplace_back(CVPixelBufferGetWidth(image), CVPixelBufferGetHeight(image));
            });
        CFRelease(sample);
    }
    EXPECT_EQ(VTDecompressionSessionFinishDelayedFrames(decoder), 0);
    VTDecompressionSessionInvalidate(decoder);
    CFRelease(decoder);
    CFRelease(description);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
    for (const auto& size : pictures)
        EXPECT_EQ(size, (std::pair<size_t, size_t>{160, 96}));
}

INSTANTIATE_TEST_SUITE_P(Codecs, VTSessionsRoundTripTest,
                         testing::Values(kCMVideoCodecType_H264, kCMVideoCodecType_HEVC),
                         [](const testing::TestParamInfo<CMVideoCodecType>& info) {
                             // The name becomes the end of the test's name, /HEVC or /H264 instead
                             // of an index; gtest accepts letters, digits and underscores there.
                             return info.param == kCMVideoCodecType_HEVC ? std::string("HEVC") : std::string("H264");
                         });

} // namespace

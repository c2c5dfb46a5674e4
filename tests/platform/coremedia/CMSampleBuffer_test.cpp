/*
 * Builds sample buffers from PCM audio and from a pixel buffer, then checks what can be read back
 * out of them. The audio cases share one parameterised test: a format and a block of floats become
 * a sample, and its buffer list is requested with a list size that either fits or falls short.
 * Results must outlive the object they came from, so sources are released before the last reads.
 * The remaining tests cover a sample that holds a picture and audio input that is refused.
 */
#include "platform/coremedia/CMSampleBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// Without interleaving each buffer carries a single channel, so a frame takes 4 bytes whatever the
// channel count. Interleaved, a frame spans all channels, for example 8 bytes for two.
AudioStreamBasicDescription Float32(uint32_t channels, bool nonInterleaved)
{
    const uint32_t frameBytes = nonInterleaved ? 4 : 4 * channels;
    return {48000.0,
            kAudioFormatLinearPCM,
            kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | (nonInterleaved ? kAudioFormatFlagIsNonInterleaved : 0u),
            frameBytes,
            1,
            frameBytes,
            channels,
            32,
            0};
}

// One layout, the list size told to the call, and the status it must return.
struct ListCase {
    uint32_t channels;
    bool nonInterleaved;
    size_t listBytes;
    OSStatus expected;
};

class CMSampleBufferListTest : public ::testing::TestWithParam<ListCase> {};

// The list the caller passes must hold every buffer of the sample's layout.
TEST_P(CMSampleBufferListTest, ChecksTheCallersListSize)
{
    const ListCase& c = GetParam();
    // 64 frames for each channel. 0.25 has an exact float form, so the comparisons below can be
    // exact.
    std::vector<float> pcm(64 * c.channels, 0.25f);
    CMSampleBufferRef sample =
        CMSampleBufferCreateWithAudioData(Float32(c.channels, c.nonInterleaved), pcm.data(), pcm.size() * sizeof(float));
    ASSERT_TRUE(sample);
    // The fill pattern reveals a write into the list: after a refusal the first byte must still be
    // 0xEE.
    std::vector<uint8_t> storage(c.listBytes + 64, 0xEE);
    auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
    CMBlockBufferRef block;
    size_t needed = 0;
    EXPECT_EQ(CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(sample, &needed, list, c.listBytes, nullptr,
                                                                      nullptr, 0, &block),
              c.expected);
    // The needed size is reported on success and on failure alike. One buffer takes 24 bytes and
    // each further one 16, so two separate channels need 40 and four need 72.
    EXPECT_EQ(needed, 24 + 16 * ((c.nonInterleaved ? c.channels : 1) - 1));
    if (c.expected != noErr) {
        EXPECT_FALSE(block);
        EXPECT_EQ(storage[0], 0xEE);
        CFRelease(sample);
        return;
    }
    ASSERT_TRUE(block);
    const uint32_t buffers = c.nonInterleaved ? c.channels : 1;
    ASSERT_EQ(list->mNumberBuffers, buffers);
    for (uint32_t index = 0; index < buffers; ++index) {
        // The bytes are split evenly: two separate channels hold 128 floats, or 512 bytes, which
        // gives 256 per buffer.
        EXPECT_EQ(list->mBuffers[index].mDataByteSize, pcm.size() * sizeof(float) / buffers);
        EXPECT_EQ(static_cast<float*>(list->mBuffers[index].mData)[0], 0.25f);
    }
    // The block buffer keeps the bytes after the sample is gone.
    void* data = list->mBuffers[0].mData;
    CFRelease(sample);
    EXPECT_EQ(static_cast<float*>(data)[1], 0.25f);
    CFRelease(block);
}

// Size 23 is one byte short of the smallest list. Six interleaved channels still fit in 24 because
// they share one buffer, while two separate ones do not.
INSTANTIATE_TEST_SUITE_P(Layouts, CMSampleBufferListTest,
                         ::testing::Values(ListCase{2, false, 24, noErr}, ListCase{2, false, 23, kCMSampleBufferError_ArrayTooSmall},
                                           ListCase{6, false, 24, noErr}, ListCase{2, true, 40, noErr},
                                           ListCase{2, true, 24, kCMSampleBufferError_ArrayTooSmall},
                                           ListCase{4, true, 72, noErr}));

TEST(CMSampleBufferTest, APictureSampleHoldsThePixelBufferItself)
{
    CVPixelBufferRef pixels = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 32, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &pixels),
              kCVReturnSuccess);
    CMSampleBufferRef sample = CMSampleBufferCreateForImageBuffer(pixels);
    // The sample keeps its own reference, so the same pixel buffer must still come back after this
    // release.
    CVPixelBufferRelease(pixels);
    ASSERT_TRUE(sample);
    EXPECT_EQ(CMSampleBufferGetImageBuffer(sample), pixels);
    EXPECT_EQ(CVPixelBufferGetWidth(CMSampleBufferGetImageBuffer(sample)), 64u);
    EXPECT_FALSE(CMSampleBufferGetFormatDescription(sample));
    AudioBufferList list{};
    CMBlockBufferRef block;
    EXPECT_EQ(CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(sample, nullptr, &list, sizeof(list), nullptr,
                                                                      nullptr, 0, &block),
              kCMSampleBufferError_BufferHasNoSampleSizes);
    CFRelease(sample);
}

TEST(CMSampleBufferTest, RefusesAudioThatIsNotLinearPCM)
{
    AudioStreamBasicDescription description = Float32(2, false);
    // Only the format ID changes, so the refusal can have no other cause. The second check keeps
    // the valid format but passes zero bytes.
    description.mFormatID = 0x61616320;
    const float pcm[4] = {};
    EXPECT_FALSE(CMSampleBufferCreateWithAudioData(description, pcm, sizeof(pcm)));
    EXPECT_FALSE(CMSampleBufferCreateWithAudioData(Float32(2, false), pcm, 0));
}

} // namespace

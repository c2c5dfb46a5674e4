/*
 * Checks the helpers that size and free AudioBufferLists, fill stream descriptions from an audio
 * format, and turn status codes and CFStrings into text. Description builds the 32-bit float input
 * for the list tests, while the format test goes the other way and compares the fields of a filled
 * description. An allocated list goes back to FreeAudioBufferList, which also clears the caller's
 * pointer.
 */
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/devices/CoreAudioUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The caller gives bytesPerFrame to match the layout: 4 for planar float, where each buffer holds
// one channel, and 4 times the channels, 8 for stereo, when interleaved.
AudioStreamBasicDescription Description(uint32_t channels, uint32_t bytesPerFrame, bool nonInterleaved)
{
    AudioStreamBasicDescription description{};
    description.mSampleRate = 48000;
    description.mFormatID = kAudioFormatLinearPCM;
    description.mFormatFlags =
        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | (nonInterleaved ? kAudioFormatFlagIsNonInterleaved : 0);
    description.mBytesPerFrame = bytesPerFrame;
    description.mBytesPerPacket = bytesPerFrame;
    description.mFramesPerPacket = 1;
    description.mChannelsPerFrame = channels;
    description.mBitsPerChannel = 32;
    return description;
}

TEST(CoreAudioUtilities, BufferListsHaveOneBufferPerChannelOrOneForAll)
{
    AudioBufferList* planar = AllocateAudioBufferList(512, true, Description(2, 4, true));
    ASSERT_NE(planar, nullptr);
    ASSERT_EQ(planar->mNumberBuffers, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        // mBuffers is declared with one element and the others follow it in memory, so the index
        // goes through a pointer to the first.
        const AudioBuffer& buffer = (&planar->mBuffers[0])[i];
        EXPECT_EQ(buffer.mNumberChannels, 1u);
        // 512 frames x 4 bytes, for this channel alone.
        EXPECT_EQ(buffer.mDataByteSize, 2048u);
        ASSERT_NE(buffer.mData, nullptr);
        // Writable to its end.
        std::memset(buffer.mData, 0x55, buffer.mDataByteSize);
    }
    FreeAudioBufferList(planar);
    EXPECT_EQ(planar, nullptr);

    // Interleaved: frames x bytes per frame, the size of the data it holds.
    AudioBufferList* interleaved = AllocateAudioBufferList(512, true, Description(2, 8, false));
    ASSERT_NE(interleaved, nullptr);
    ASSERT_EQ(interleaved->mNumberBuffers, 1u);
    EXPECT_EQ(interleaved->mBuffers[0].mNumberChannels, 2u);
    EXPECT_EQ(interleaved->mBuffers[0].mDataByteSize, 4096u);
    std::memset(interleaved->mBuffers[0].mData, 0x55, 4096);
    FreeAudioBufferList(interleaved);

    AudioBufferList* empty = AllocateAudioBufferList(512, false, Description(2, 4, true));
    ASSERT_NE(empty, nullptr);
    // With the allocation flag false the size is filled in as usual while the data pointer stays
    // null.
    EXPECT_EQ(empty->mBuffers[0].mDataByteSize, 2048u);
    EXPECT_EQ(empty->mBuffers[0].mData, nullptr);
    FreeAudioBufferList(empty);

    AudioBufferList* none = AllocateAudioBufferList(512, true, Description(0, 4, true));
    ASSERT_NE(none, nullptr);
    // No channels still gives a list, one without buffers, and not the null of a failure.
    EXPECT_EQ(none->mNumberBuffers, 0u);
    FreeAudioBufferList(none);

    // A size past 32 bits gives no list.
    EXPECT_EQ(AllocateAudioBufferList(0x80000000u, false, Description(2, 8, false)), nullptr);

    AudioBufferList* null = nullptr;
    FreeAudioBufferList(null);
    EXPECT_EQ(null, nullptr);
}

TEST(CoreAudioUtilities, StreamDescriptionsFollowTheFormat)
{
    struct Case {
        KTAVAudioSampleType type;
        bool planar;
        uint32_t flags, bytesPerFrame, bits;
    };
    // Flags add up from float 1, signed integer 4, packed 8 and non-interleaved 32: planar float
    // is 1 + 8 + 32 = 41 and interleaved Int16 is 4 + 8 = 12. Bytes per frame cover both channels
    // only when interleaved, so stereo Int16 has 4 there and 2 when planar. The type None keeps
    // the integer flags with zero sizes.
    const Case cases[] = {
        {KTAVAudioSampleTypeFloat, true, 41, 4, 32},
        {KTAVAudioSampleTypeFloat, false, 9, 8, 32},
        {KTAVAudioSampleTypeInt16, false, 12, 4, 16},
        {KTAVAudioSampleTypeInt16, true, 44, 2, 16},
        {KTAVAudioSampleTypeNone, false, 12, 0, 0},
    };
    for (const auto& c : cases) {
        AudioStreamBasicDescription d{};
        StreamDescriptionForAudioFormat(d, KTAVAudioFormat(48000, 2, c.type, 3, c.planar));
        EXPECT_EQ(d.mSampleRate, 48000.0);
        EXPECT_EQ(d.mFormatID, kAudioFormatLinearPCM);
        EXPECT_EQ(d.mFormatFlags, c.flags);
        EXPECT_EQ(d.mBytesPerFrame, c.bytesPerFrame);
        EXPECT_EQ(d.mBytesPerPacket, c.bytesPerFrame);
        EXPECT_EQ(d.mFramesPerPacket, 1u);
        EXPECT_EQ(d.mChannelsPerFrame, 2u);
        EXPECT_EQ(d.mBitsPerChannel, c.bits);
    }
}

TEST(CoreAudioUtilities, StatusNamesAndTexts)
{
    EXPECT_EQ(NameForAudioStatus(-10874), "to many frames to process");
    EXPECT_EQ(NameForAudioStatus(0x666D743F), "invalid format");
    // The code is above the int32_t maximum, so it is cast and looked up as a negative number.
    EXPECT_EQ(NameForAudioStatus(static_cast<int32_t>(0x80008002u)), "bad component selector");
    EXPECT_EQ(NameForAudioStatus(0), "unknown");

    // Mixes UTF-8 sequences of two, three and four bytes, so a conversion sized by characters
    // instead of bytes would cut the text short.
    const char* name = "\xe6\x9d\xb1\xe4\xba\xac \xd0\x9c\xd0\xb8\xd0\xba \xf0\x9f\x8e\xa4";
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    EXPECT_EQ(StringForCFString(text), name);
    CFRelease(text);
    EXPECT_EQ(StringForCFString(nullptr), "");
}

} // namespace

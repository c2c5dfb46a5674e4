// Block buffers, format descriptions and sample buffers of the CoreMedia
// stand-in: who owns the bytes, how pieces join, and what the queries answer.

#include "platform/corefoundation/CFArray.h"
#include "platform/coremedia/CMBlockBuffer.h"
#include "platform/coremedia/CMFormatDescription.h"
#include "platform/coremedia/CMSampleBuffer.h"
#include "platform/coremedia/CMTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies through CMBlockBufferCopyDataBytes rather than a data pointer, so the text comes out
// whole even when the buffer is made of several separate blocks. A failed copy fails the test but
// still returns a string of the right length, filled with zero bytes.
std::string Text(CMBlockBufferRef buffer)
{
    std::string text(CMBlockBufferGetDataLength(buffer), '\0');
    EXPECT_EQ(CMBlockBufferCopyDataBytes(buffer, 0, text.size(), text.data()), kCMBlockBufferNoErr);
    return text;
}

// Wraps the text in place, without its terminator, so "start " gives 6 bytes. String literals must
// come with kCFAllocatorNull: the const_cast only satisfies the signature, and an allocator that
// frees the block would be handed memory that never came from the heap. The caller releases the
// returned reference.
CMBlockBufferRef Wrap(const char* text, CFAllocatorRef blockAllocator)
{
    CMBlockBufferRef buffer = nullptr;
    const size_t size = std::strlen(text);
    EXPECT_EQ(CMBlockBufferCreateWithMemoryBlock(nullptr, const_cast<char*>(text), size, blockAllocator, nullptr, 0,
                                                 size, 0, &buffer),
              kCMBlockBufferNoErr);
    return buffer;
}

TEST(CMBlockBufferTest, PiecesAreSharedAndJoinedOnlyWhenMadeContiguous)
{
    // The caller's bytes (null allocator): never freed by the buffer.
    CMBlockBufferRef first = Wrap("start ", kCFAllocatorNull);
    // Owned bytes (default allocator): freed with the last reference.
    char* owned = static_cast<char*>(std::malloc(5));
    // Exactly five bytes with no terminator, so every later read has to go by length.
    std::memcpy(owned, "piece", 5);
    CMBlockBufferRef second = nullptr;
    ASSERT_EQ(CMBlockBufferCreateWithMemoryBlock(nullptr, owned, 5, kCFAllocatorDefault, nullptr, 0, 5, 0, &second),
              kCMBlockBufferNoErr);
    CMBlockBufferRef joined = nullptr;
    ASSERT_EQ(CMBlockBufferCreateEmpty(nullptr, 0, 0, &joined), kCMBlockBufferNoErr);
    // Offset 0 with length 0 stands for the whole source buffer, here all 6 bytes.
    EXPECT_EQ(CMBlockBufferAppendBufferReference(joined, first, 0, 0, 0), kCMBlockBufferNoErr);
    // Offset 1 and length 3 pick "iec" out of "piece", which brings the joined length to 6 + 3 =
    // 9.
    EXPECT_EQ(CMBlockBufferAppendBufferReference(joined, second, 1, 3, 0), kCMBlockBufferNoErr);
    // The joined buffer holds its own references to both pieces, so the text below must still be
    // readable after these releases.
    CFRelease(first);
    CFRelease(second);
    EXPECT_EQ(Text(joined), "start iec");
    // Length 0 again means up to the end. The 9 bytes lie in two blocks, so the range is not
    // contiguous.
    EXPECT_FALSE(CMBlockBufferIsRangeContiguous(joined, 0, 0));

    size_t atOffset = 0;
    size_t total = 0;
    char* pointer = nullptr;
    // The length at an offset counts only what is left of that block, while the total covers the
    // whole buffer. Offset 2 falls in "start ", which leaves the 4 bytes "art ", and the total
    // stays 9.
    ASSERT_EQ(CMBlockBufferGetDataPointer(joined, 2, &atOffset, &total, &pointer), kCMBlockBufferNoErr);
    EXPECT_EQ(atOffset, 4u);
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(*pointer, 'a');
    // Valid offsets run from 0 to 8; an offset equal to the length is already refused.
    EXPECT_EQ(CMBlockBufferGetDataPointer(joined, 9, nullptr, nullptr, &pointer), kCMBlockBufferBadOffsetParameterErr);

    CMBlockBufferRef contiguous = nullptr;
    ASSERT_EQ(CMBlockBufferCreateContiguous(nullptr, joined, nullptr, nullptr, 0, 0, 0, &contiguous),
              kCMBlockBufferNoErr);
    // Dropping the source first shows that the contiguous buffer does not depend on the caller's
    // reference to it.
    CFRelease(joined);
    ASSERT_EQ(CMBlockBufferGetDataPointer(contiguous, 0, &atOffset, nullptr, &pointer), kCMBlockBufferNoErr);
    // All 9 bytes now lie in one block, so the length at offset 0 is the full length and one
    // pointer reaches the whole text.
    EXPECT_EQ(std::string(pointer, atOffset), "start iec");
    CFRelease(contiguous);
}

TEST(CMBlockBufferTest, BadRangesAndEmptyBuffersAreRefused)
{
    char bytes[4] = {1, 2, 3, 4};
    CMBlockBufferRef buffer = nullptr;
    // Offset 2 plus length 3 ends at 5, past the 4-byte block. The output reference must stay null
    // after the refusal.
    EXPECT_EQ(CMBlockBufferCreateWithMemoryBlock(nullptr, bytes, 4, kCFAllocatorNull, nullptr, 2, 3, 0, &buffer),
              kCMBlockBufferBadLengthParameterErr);
    EXPECT_EQ(buffer, nullptr);
    CMBlockBufferRef empty = nullptr;
    ASSERT_EQ(CMBlockBufferCreateEmpty(nullptr, 0, 0, &empty), kCMBlockBufferNoErr);
    CMBlockBufferRef contiguous = nullptr;
    EXPECT_EQ(CMBlockBufferCreateContiguous(nullptr, empty, nullptr, nullptr, 0, 0, 0, &contiguous),
              kCMBlockBufferEmptyBBufErr);
    ASSERT_EQ(CMBlockBufferCreateWithMemoryBlock(nullptr, bytes, 4, kCFAllocatorNull, nullptr, 0, 4, 0, &buffer),
              kCMBlockBufferNoErr);
    // The range 1 + 4 = 5 overruns the 4-byte source. A refused append must leave the target as it
    // was, so its length is still 0.
    EXPECT_EQ(CMBlockBufferAppendBufferReference(empty, buffer, 1, 4, 0), kCMBlockBufferBadLengthParameterErr);
    EXPECT_EQ(CMBlockBufferGetDataLength(empty), 0u);
    CFRelease(buffer);
    CFRelease(empty);
}

TEST(CMFormatDescriptionTest, ParameterSetsAreAskedForByTheirCodec)
{
    const uint8_t sps[] = {0x67, 0x42, 0x00};
    const uint8_t pps[] = {0x68, 0xCE};
    const uint8_t* sets[] = {sps, pps};
    const size_t sizes[] = {3, 2};
    CMFormatDescriptionRef description = nullptr;
    ASSERT_EQ(CMVideoFormatDescriptionCreateFromH264ParameterSets(nullptr, 2, sets, sizes, 4, &description), 0);
    EXPECT_EQ(CMFormatDescriptionGetMediaSubType(description), 0x61766331u);
    size_t count = 0;
    int length = 0;
    // Index 7 does not exist, yet the call succeeds because no set is asked for. A caller can
    // therefore learn the count and the header length before it knows which indexes are valid.
    EXPECT_EQ(CMVideoFormatDescriptionGetH264ParameterSetAtIndex(description, 7, nullptr, nullptr, &count, &length), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(length, 4);
    const uint8_t* set = nullptr;
    size_t size = 0;
    EXPECT_EQ(CMVideoFormatDescriptionGetH264ParameterSetAtIndex(description, 1, &set, &size, nullptr, nullptr), 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(set[0], 0x68);
    // Once a set is asked for, the index counts: two sets allow only 0 and 1.
    EXPECT_NE(CMVideoFormatDescriptionGetH264ParameterSetAtIndex(description, 2, &set, &size, nullptr, nullptr), 0);
    // Asking an H.264 description through the HEVC query fails even when only the count is wanted.
    EXPECT_NE(CMVideoFormatDescriptionGetHEVCParameterSetAtIndex(description, 0, nullptr, nullptr, &count, nullptr), 0);
    // Too few sets, an empty one or an odd header length: no description.
    CMFormatDescriptionRef refused = nullptr;
    EXPECT_NE(CMVideoFormatDescriptionCreateFromH264ParameterSets(nullptr, 1, sets, sizes, 4, &refused), 0);
    EXPECT_NE(CMVideoFormatDescriptionCreateFromH264ParameterSets(nullptr, 2, sets, sizes, 3, &refused), 0);
    const size_t emptySizes[] = {3, 0};
    EXPECT_NE(CMVideoFormatDescriptionCreateFromH264ParameterSets(nullptr, 2, sets, emptySizes, 4, &refused), 0);
    // HEVC needs a VPS beside the SPS and PPS, so the two sets that are enough for H.264 are too
    // few here.
    EXPECT_NE(CMVideoFormatDescriptionCreateFromHEVCParameterSets(nullptr, 2, sets, sizes, 4, nullptr, &refused), 0);
    EXPECT_EQ(refused, nullptr);
    CFRelease(description);
}

TEST(CMSampleBufferTest, SampleKeepsItsPartsAndMakesAttachmentsOnDemand)
{
    CMBlockBufferRef data = Wrap("sample", kCFAllocatorNull);
    // The fields are duration, presentation time and decode time, in that order. The three differ,
    // so a getter that read the wrong field would show up below.
    const CMSampleTimingInfo timing{CMTimeMake(16683, 1000000), kCMTimeInvalid, CMTimeMake(33366, 1000000)};
    CMSampleBufferRef sample = nullptr;
    ASSERT_EQ(CMSampleBufferCreate(nullptr, data, true, nullptr, nullptr, nullptr, 1, 1, &timing, 0, nullptr, &sample),
              0);
    CFRelease(data);
    EXPECT_FALSE(CMTimeIsValid(CMSampleBufferGetPresentationTimeStamp(sample)));
    EXPECT_EQ(CMSampleBufferGetDecodeTimeStamp(sample).value, 33366);
    EXPECT_EQ(CMSampleBufferGetDuration(sample).value, 16683);
    EXPECT_EQ(Text(CMSampleBufferGetDataBuffer(sample)), "sample");
    // Passing false only looks: it returns null until a call with true has made the array, and
    // afterwards that very same array.
    EXPECT_EQ(CMSampleBufferGetSampleAttachmentsArray(sample, false), nullptr);
    CFArrayRef attachments = CMSampleBufferGetSampleAttachmentsArray(sample, true);
    ASSERT_NE(attachments, nullptr);
    EXPECT_EQ(CFArrayGetCount(attachments), 1);
    EXPECT_EQ(CMSampleBufferGetSampleAttachmentsArray(sample, false), attachments);
    CFRelease(sample);
}

TEST(CMTimeTest, SumsAndConversionsStayExact)
{
    const CMTime a = CMTimeMake(16683, 1000000);
    EXPECT_EQ(CMTimeAdd(a, a).value, 33366);
    // The scales differ, so 1/1000 s is first brought to 1000/1000000: 16683 + 1000 = 17683.
    EXPECT_EQ(CMTimeAdd(a, CMTimeMake(1, 1000)).value, 17683);
    // An invalid operand makes the sum invalid, and a timescale of zero makes a time invalid from
    // the start.
    EXPECT_FALSE(CMTimeIsValid(CMTimeAdd(a, kCMTimeInvalid)));
    EXPECT_FALSE(CMTimeIsValid(CMTimeMake(1, 0)));
    EXPECT_EQ(CMTimeConvertScale(CMTimeMake(90000, 90000), 1000000).value, 1000000);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(3, 2)), 1.5);
}

} // namespace

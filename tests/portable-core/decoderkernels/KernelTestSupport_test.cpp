// The decoder kernels' test support: guarded buffers fault one byte outside,
// the bit writer's bit order, framemd5 listings as ffmpeg prints them, and
// the YUV and PCM compares.
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/CPcmComparison.h"
#include "tests/support/decoderkernels/CYuvComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Flush = CKernelGuardedBuffer::Flush;

std::string FixturePath(const char* name)
{
    return std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/" + name;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened yields an empty string, so
// callers need a check of their own.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint8_t ReadByte(const uint8_t* p)
{
    // The volatile access keeps the compiler from dropping a load whose result is unused; the
    // death tests depend on that load taking place.
    return *static_cast<const volatile uint8_t*>(p);
}

TEST(KernelGuardedBufferDeathTest, AByteOutsideTheDataFaults)
{
    // This style runs the test binary again for each death check instead of only forking, so the
    // child builds its own buffers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 100 is a multiple of 4, so the data ends exactly at the guard page. With 16-byte alignment,
    // byte 100 would be a readable spare byte and would not fault.
    const CKernelGuardedBuffer atEnd(100, Flush::End, 4);
    const CKernelGuardedBuffer atStart(100, Flush::Start);
    EXPECT_EQ(ReadByte(atEnd.Data() + 99) + ReadByte(atStart.Data()), 2 * CKernelGuardedBuffer::kPoison);
    // The empty pattern accepts whatever the dying process prints; only its death counts.
    EXPECT_DEATH(ReadByte(atEnd.Data() + 100), "");
    EXPECT_DEATH(ReadByte(atStart.Data() - 1), "");
}

TEST(KernelGuardedBuffer, DataIsAlignedAndSpareBytesArePoisoned)
{
    CKernelGuardedBuffer buffer(100, Flush::End);  // 16-byte alignment leaves 12 spare bytes
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 16, 0u);
    EXPECT_EQ(buffer.Data() + 112, buffer.TrailingGuard());
    EXPECT_EQ(buffer.Data()[100], CKernelGuardedBuffer::kPoison);
    EXPECT_TRUE(buffer.SpareBytesIntact());
    buffer.Data()[99] = 0;
    EXPECT_TRUE(buffer.SpareBytesIntact());
    // A write to a spare byte does not fault, so an overrun this short shows up only through
    // SpareBytesIntact().
    buffer.Data()[100] = 0;
    EXPECT_FALSE(buffer.SpareBytesIntact());

    const uint8_t bytes[] = {1, 2, 3};
    const CKernelGuardedBuffer copy(bytes, Flush::Start);
    EXPECT_EQ(copy.Data(), copy.LeadingGuard() + GuardedMemory::PageSize());
    EXPECT_EQ(std::vector<uint8_t>(copy.Data(), copy.Data() + 3), std::vector<uint8_t>({1, 2, 3}));
}

TEST(KernelBitWriter, FieldsAreWrittenMostSignificantBitFirst)
{
    CKernelBitWriter writer;
    writer.PutBits(0b101, 3);
    writer.PutBits(0b11111, 5);         // 1011 1111
    // A field of width zero must add nothing, or the next value would lose its byte alignment.
    writer.PutBits(0, 0);
    writer.PutBits(0x12345678, 32);     // byte aligned
    writer.PutBit(true);                // 1
    writer.AlignToByte(0);              // 1000 0000
    writer.PutBits(0b01, 2);
    const uint8_t bytes[] = {0xF0, 0x0F};
    writer.PutBytes(bytes);             // 01 1111 0000 0000 1111, two bits short of a byte
    writer.AlignToByte(1);              // ... 11
    // 3 + 5 + 32 + 1 + 7 + 2 + 16 + 6 = 72 bits, where the 7 and the 6 come from the two
    // alignments.
    EXPECT_EQ(writer.BitCount(), 72u);
    EXPECT_TRUE(writer.IsByteAligned());
    EXPECT_EQ(writer.Bytes(), (std::vector<uint8_t>{0xBF, 0x12, 0x34, 0x56, 0x78, 0x80, 0x7C, 0x03, 0xFF}));
    EXPECT_THROW(writer.PutBits(0, 33), std::invalid_argument);
}

TEST(FrameMd5File, WritesWhatFfmpegPrintsForTheSameFrames)
{
    const std::string yuv = ReadText(FixturePath("raw-64x48-3f.yuv"));
    const size_t frameBytes = 64 * 48 * 3 / 2;
    // Must stop the test when the fixture is absent or short, because the loop below forms
    // pointers from this size. One frame is 3072 luma and 2 * 768 chroma bytes, 4608 in all.
    ASSERT_EQ(yuv.size(), 3 * frameBytes);
    CFrameMd5File file = CFrameMd5File::ForRawVideo(64, 48);
    for (size_t f = 0; f < 3; ++f)
        file.AddFrame({reinterpret_cast<const uint8_t*>(yuv.data()) + f * frameBytes, frameBytes});
    // The whole text is compared, so header lines and column spacing count as well as the hashes.
    EXPECT_EQ(file.ToString(), ReadText(FixturePath("raw-64x48-3f.framemd5")));
}

TEST(FrameMd5File, ReadsFfmpegsListingOfADecodedStream)
{
    std::string error;
    const auto file = CFrameMd5File::Load(FixturePath("mpeg2-352x288-12f.framemd5"), &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->HeaderValue("dimensions 0"), "352x288");
    ASSERT_EQ(file->Frames().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        // 352 * 288 * 3 / 2 = 152064 bytes for a 4:2:0 frame.
        EXPECT_EQ(file->Frames()[i].size, 152064);
        // Times are taken relative to the first frame, so the listing need not start at 0.
        EXPECT_EQ(file->Frames()[i].pts, file->Frames()[0].pts + int64_t(i));
    }
    // Read back from its own text, the listing is the same.
    const auto again = CFrameMd5File::Parse(file->ToString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ToString(), file->ToString());
}

TEST(FrameMd5File, RefusesDamagedListings)
{
    const std::string columns = "#stream#, dts,        pts, duration,     size, hash\n";
    const std::string good = "0,          0,          0,        1,     4608, 11185d21983169c1ea09855729f3482b\n";
    // Each text is refused for the reason beside it, and every refusal must also fill in the error
    // text.
    const char* const damaged[] = {
        "",                                                            // no column line
        "0,          0,          0,        1,     4608, 11185d21983169c1ea09855729f3482b\n",  // frame before columns
        "#not a header\n#stream#, dts\n",
        "#stream#\n0, 0, 0, 1, 4608, 11185d21983169c1ea09855729f3482\n",    // 31 digits
        "#stream#\n0, 0, 0, 1, 4608, 11185D21983169C1EA09855729F3482B\n",   // upper case
        "#stream#\n0, 0, 0, 1, 11185d21983169c1ea09855729f3482b\n",         // a column short
        "#stream#\n0, 0, 0, 1, 4608, 11185d21983169c1ea09855729f3482b x\n", // trailing text
    };
    for (const char* text : damaged) {
        std::string error;
        EXPECT_FALSE(CFrameMd5File::Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // An intact listing built from the same kind of lines must pass; otherwise a parser that
    // refused everything would satisfy the loop above.
    EXPECT_TRUE(CFrameMd5File::Parse("#format: frame checksums\n" + columns + good));
}

TEST(YuvComparison, FindsTheFirstDifferingMacroblock)
{
    // 4:2:0, 48x32: 3x2 macroblocks; chroma planes 24x16.
    const CYuvComparison::Layout layout{48, 32, 1, 1};
    ASSERT_EQ(layout.FrameBytes(), 48u * 32 + 2 * 24 * 16);
    std::vector<uint8_t> reference(2 * layout.FrameBytes(), 100);
    std::vector<uint8_t> test = reference;

    const CYuvComparison equal = CYuvComparison::Compare(reference, test, layout);
    ASSERT_TRUE(equal.valid);
    EXPECT_EQ(equal.maxDifference, 0);
    // Equal input has no error to divide by, so the ratio is infinite, and the first frame is -1
    // for "none".
    EXPECT_TRUE(std::isinf(equal.psnr));
    EXPECT_EQ(equal.firstFrame, -1);

    // Frame 1: Cr sample (x 17, y 9) lies in macroblock (2, 1); a later luma
    // sample in macroblock (2, 1) and one in (0, 1) of frame 1 differ too.
    const size_t frame1 = layout.FrameBytes();
    // Skips the luma plane and the Cb plane to reach Cr. Chroma macroblocks are 8x8 here, so x 17
    // and y 9 give 17 / 8 = 2 and 9 / 8 = 1. The sample is off by 10.
    test[frame1 + 48 * 32 + 24 * 16 + 9 * 24 + 17] = 110;
    // Luma (47, 31) lies in the same macroblock, as 47 / 16 = 2 and 31 / 16 = 1. It is 4 below the
    // reference, so differences must be taken without their sign.
    test[frame1 + 31 * 48 + 47] = 96;
    const CYuvComparison one = CYuvComparison::Compare(reference, test, layout);
    EXPECT_EQ(one.maxDifference, 10);
    EXPECT_EQ(one.firstFrame, 1);
    EXPECT_EQ(one.firstMbX, 2);
    EXPECT_EQ(one.firstMbY, 1);
    EXPECT_EQ(one.firstPlane, 0);  // the luma of the same macroblock comes first
    // Luma (3, 20) is off by only 1 but lies in macroblock (0, 1), which comes earlier in the row.
    // Position decides what is first, not size.
    test[frame1 + 20 * 48 + 3] = 101;
    const CYuvComparison two = CYuvComparison::Compare(reference, test, layout);
    EXPECT_EQ(two.firstMbX, 0);
    EXPECT_EQ(two.firstPlane, 0);
    // Both averages run over the samples of all planes and both frames, 4608 in total: the mean is
    // 15 / 4608 and the mean squared error 117 / 4608.
    EXPECT_NEAR(two.meanDifference, (10.0 + 4 + 1) / double(reference.size()), 1e-12);
    EXPECT_NEAR(two.psnr, 10 * std::log10(255.0 * 255 * double(reference.size()) / (100 + 16 + 1)), 1e-9);

    // Undoing both luma changes leaves only the Cr sample, whose plane index is 2.
    test[frame1 + 20 * 48 + 3] = 100;
    test[frame1 + 31 * 48 + 47] = 100;
    const CYuvComparison chroma = CYuvComparison::Compare(reference, test, layout);
    EXPECT_EQ(chroma.firstPlane, 2);

    EXPECT_FALSE(CYuvComparison::Compare(reference, {test.data(), test.size() - 1}, layout).valid);
    // The sizes agree here, but 100 bytes do not make up a whole frame.
    EXPECT_FALSE(CYuvComparison::Compare({reference.data(), 100}, {test.data(), 100}, layout).valid);
    EXPECT_EQ((CYuvComparison::Layout{48, 32, 1, 0}.FrameBytes()), 48u * 32 * 2);  // 4:2:2
}

TEST(PcmComparison, GivesTheLargestDifferenceAndTheSignalToNoiseRatio)
{
    const std::vector<float> reference = {0.5f, -0.5f, 0.25f, 0.0f};
    std::vector<float> test = reference;
    const CPcmComparison equal = CPcmComparison::Compare(reference, test);
    EXPECT_TRUE(equal.valid);
    EXPECT_EQ(equal.maxDifference, 0);
    EXPECT_TRUE(std::isinf(equal.snr) && equal.snr > 0);

    test[2] = 0.125f;
    test[3] = -0.0625f;
    const CPcmComparison off = CPcmComparison::Compare(reference, test);
    EXPECT_DOUBLE_EQ(off.maxDifference, 0.125);
    // Signal energy over error energy: 0.5625 / 0.01953125 = 28.8, or about 14.6 dB.
    EXPECT_NEAR(off.snr, 10 * std::log10((0.25 + 0.25 + 0.0625) / (0.015625 + 0.00390625)), 1e-9);

    test[0] = std::numeric_limits<float>::quiet_NaN();
    // A NaN has to reach the result. Ordinary comparisons with NaN are false, so a simple running
    // maximum could pass over it and report a small difference.
    EXPECT_TRUE(std::isnan(CPcmComparison::Compare(reference, test).maxDifference));
    EXPECT_FALSE(CPcmComparison::Compare(reference, {test.data(), 3}).valid);

    const std::vector<int16_t> a = {1000, -1000, 32767}, b = {1000, -998, 32767};
    const CPcmComparison pcm16 = CPcmComparison::Compare(std::span<const int16_t>(a), std::span<const int16_t>(b));
    // 16-bit samples are compared as plain integers, not scaled to the range of the float samples:
    // -1000 against -998 gives 2, and its square is the 4 below.
    EXPECT_DOUBLE_EQ(pcm16.maxDifference, 2);
    EXPECT_NEAR(pcm16.snr, 10 * std::log10((1e6 + 1e6 + 32767.0 * 32767) / 4), 1e-9);
}

} // namespace

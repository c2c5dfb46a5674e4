/*
 * Checks how a RAM picture buffer gets its size, how it is cleared or filled with a colour, and
 * how it is copied. A test typically builds a KTAVVideoFormat, gets a picture from
 * KTAVVideoBuffer::GetVideoBuffer_RAM, marks its memory through SetBytes, runs one operation and
 * compares what Bytes reads back. Both helpers hold their media buffer lock only while they run,
 * so it is gone before the operation under test starts. The fills of the different layouts come
 * from a table of FillCase values, run by a parameterised fixture that inherits the pool setup and
 * the helpers.
 */
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/manager/KTAVManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The array reference accepts exactly four characters plus the terminator, so a code of another
// length does not compile.
KTAVVideoFormat Format(int32_t width, int32_t height, const char (&fourCC)[5], int32_t color = 709, bool fullRange = false)
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC(fourCC), color, 60.0);
    // Set after construction because the constructor derives this flag from the FourCC; a BGRA
    // format made here therefore has it false unless the caller asks otherwise.
    format.mFullRange = fullRange;
    return format;
}

class KTAVVideoBufferTest : public ::testing::Test {
protected:
    void SetUp() override { KTAVManager::GetInstance()->CreateMemoryPoolRAM(); }

    // The picture's bytes (its used size).
    static std::vector<uint8_t> Bytes(const KTAVVideoBufferPtr& buffer)
    {
        // The lock's constructor fills this pointer; it stays usable only while the lock lives.
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        // An empty vector makes the caller's comparison fail instead of reading through a null
        // pointer.
        if (!lock.IsLocked())
            return {};
        // The copy is built before the lock is destroyed, so the result stays valid after the
        // buffer changes.
        return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
    }

    // Overwrites the block up to its capacity, not just the used size, so bytes beyond the picture
    // carry the mark too. The buffer must be a RAM picture that can be locked, since ram is used
    // without a check.
    static void SetBytes(const KTAVVideoBufferPtr& buffer, uint8_t value)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(buffer, &ram);
        std::memset(ram->GetData(), value, static_cast<size_t>(ram->GetCapacity()));
    }
};

TEST_F(KTAVVideoBufferTest, SizeZeroTakesTheSizeFromTheFormatWithRoundedCapacity)
{
    // The used size is the exact picture, while the expected capacity has width and height each
    // rounded up to a multiple of 32. For 1366 x 768 NV12 that is 1366 * 768 * 3 / 2 = 1573632
    // used and 1376 * 768 * 3 / 2 = 1585152 of capacity. A width of zero still gives a buffer,
    // with both sizes zero.
    const struct {
        int32_t width, height;
        char fourCC[5];
        int64_t used, capacity;
    } cases[] = {{1920, 1080, "NV12", 3110400, 3133440}, {1366, 768, "NV12", 1573632, 1585152},
                 {1280, 720, "YUY2", 1843200, 1884160},  {1920, 1080, "BGRA", 8294400, 8355840},
                 {3840, 2160, "P010", 24883200, 25067520}, {0, 1080, "NV12", 0, 0}};
    for (const auto& c : cases) {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(c.width, c.height), 0, 709, 60.0);
        // The first character goes into the lowest byte. SetFourCC also derives the bits per pixel
        // and the stride, on which the computed size depends.
        format.SetFourCC(KTAVFourCC(c.fourCC[0] | c.fourCC[1] << 8 | c.fourCC[2] << 16 | c.fourCC[3] << 24));
        auto buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("cam", format, 0, false);
        ASSERT_TRUE(buffer) << c.fourCC;
        EXPECT_EQ(buffer->GetDataSize(), c.used) << c.fourCC << " " << c.width;
        EXPECT_EQ(buffer->GetCapacity(), c.capacity) << c.fourCC << " " << c.width;
    }
    // A size other than zero is taken as it is for both values: 5000000 is neither rounded nor
    // replaced by the 3110400 of the format.
    auto sized = KTAVVideoBuffer::GetVideoBuffer_RAM("cam", Format(1920, 1080, "NV12"), 5000000, false);
    EXPECT_EQ(sized->GetDataSize(), 5000000);
    EXPECT_EQ(sized->GetCapacity(), 5000000);
    EXPECT_EQ(sized->GetName(), "cam");
    EXPECT_EQ(sized->GetVideoFormat()->mWidth, 1920);
    EXPECT_EQ(sized->GetMediaType(), KTAVMediaTypeVideo);
}

TEST_F(KTAVVideoBufferTest, ClearWritesTheBlackOfEachLayout)
{
    // 4 x 2 NV12 with stride 4 and used size 12: luma black, chroma neutral.
    auto nv12 = KTAVVideoBuffer::GetVideoBuffer_RAM("t", Format(4, 2, "NV12"), 12, false);
    // Luma black is zero here, so the memory must hold something else first to prove that Clear
    // wrote it.
    SetBytes(nv12, 7);
    nv12->Clear();
    EXPECT_EQ(Bytes(nv12), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 128, 128, 128, 128}));

    // YUY2 black is Y 16 and neutral chroma, whatever the colour set.
    for (int32_t color : {601, 709, 2020})
        for (bool full : {false, true}) {
            // The last argument asks for a cleared picture, so black is expected without a call to
            // Clear.
            auto yuy2 = KTAVVideoBuffer::GetVideoBuffer_RAM("t", Format(4, 1, "YUY2", color, full), 0, true);
            EXPECT_EQ(Bytes(yuy2), (std::vector<uint8_t>{16, 128, 16, 128, 16, 128, 16, 128})) << color << full;
        }
}

TEST_F(KTAVVideoBufferTest, ClearOfOtherLayoutsZeroesAndReportsFourCCsItDoesNotKnow)
{
    // The log belongs to the class and keeps its count across tests, so only the difference from
    // this value means anything.
    const int32_t before = KTAVVideoBuffer::GetClearLog().GetCount();
    auto bgra = KTAVVideoBuffer::GetVideoBuffer_RAM("t", Format(2, 1, "BGRA"), 0, false);
    SetBytes(bgra, 9);
    bgra->Clear();
    EXPECT_EQ(Bytes(bgra), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(KTAVVideoBuffer::GetClearLog().GetCount(), before);

    KTAVVideoFormat odd = Format(2, 1, "BGRA");
    // Writing the field directly keeps the stride and bits of BGRA; SetFourCC would reset them for
    // a code it does not know.
    odd.mFourCC = KTAVMakeFourCC("ABCD");
    auto unknown = KTAVVideoBuffer::GetVideoBuffer_RAM("t", odd, 8, false);
    SetBytes(unknown, 9);
    unknown->Clear();
    EXPECT_EQ(Bytes(unknown), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(KTAVVideoBuffer::GetClearLog().GetCount(), before + 1);
}

struct FillCase {
    const char* name;
    int32_t width;  // of 2 rows
    char fourCC[5];
    int32_t color;
    bool fullRange;
    uint8_t rgba[4];
    std::vector<uint8_t> expected;  // the picture of 4 x 2 pixels, or its start
};

// n copies of value, then the pattern.
std::vector<uint8_t> Run(size_t n, uint8_t value, std::vector<uint8_t> pattern = {})
{
    // A pattern can itself be a Run: Run(8, 16, Run(4, 128)) gives eight bytes of 16 and then four
    // of 128, the luma and chroma of a 4 x 2 I420 picture.
    std::vector<uint8_t> bytes(n, value);
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    return bytes;
}

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FillCase& c)
{
    return out << c.name;
}

class KTAVVideoBufferFillTest : public KTAVVideoBufferTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(KTAVVideoBufferFillTest, WritesTheColourInTheLayout)
{
    const FillCase& c = GetParam();
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(c.width, 2), 0, c.color, 60.0);
    format.SetFourCC(KTAVFourCC(c.fourCC[0] | c.fourCC[1] << 8 | c.fourCC[2] << 16 | c.fourCC[3] << 24));
    // Must follow SetFourCC, which sets the flag from the layout and would overwrite the value of
    // the case.
    format.mFullRange = c.fullRange;
    auto buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("t", format, 0, false);
    // 0xEE marks the bytes that a fill leaves alone, which several cases expect to find again.
    SetBytes(buffer, 0xEE);
    buffer->FillWithColor(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
    std::vector<uint8_t> bytes = Bytes(buffer);
    // Cuts the picture to the part the case describes, so a case may list only the first pixels.
    bytes.resize(c.expected.size());
    EXPECT_EQ(bytes, c.expected);
}

// Cyan in full-range BT.601 gives Y 194, Cb 171 and Cr 0, three different values that expose a
// swapped order: YUY2 reads 194, 171, 194, 0, and YV12 has its two Cr bytes 0, 0 ahead of the Cb
// bytes 171, 171. The colour 1, 2, 3, 4 does the same for the RGB layouts; RGB6 puts each value
// into the high byte of a 16-bit sample, hence 0, 1, 0, 2. Width 8 gives NV12 one full chroma
// group of 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, KTAVVideoBufferFillTest,
    ::testing::Values(
        // Limited BT.709 white: Cb 127.99... is truncated to 127.
        FillCase{"NV12White709", 8, "NV12", 709, false, {255, 255, 255, 255}, Run(16, 235, {127, 128, 127, 128, 127, 128, 127, 128})},
        // Full-range BT.601 white: Y 271 is clamped.
        FillCase{"NV12White601Full", 8, "NV12", 601, true, {255, 255, 255, 255}, Run(16, 255, Run(8, 128))},
        FillCase{"NV12Black2020", 8, "NV12", 2020, false, {0, 0, 0, 255}, Run(16, 16, Run(8, 128))},
        // Chroma shorter than one 8-byte group stays as it was.
        FillCase{"NV12NarrowChroma", 4, "NV12", 709, false, {0, 0, 0, 255}, Run(8, 16, Run(4, 0xEE))},
        FillCase{"YUY2Cyan601Full", 4, "YUY2", 601, true, {0, 255, 255, 255}, {194, 171, 194, 0, 194, 171, 194, 0}},
        FillCase{"UYVYBlack", 4, "UYVY", 709, false, {0, 0, 0, 255}, {128, 16, 128, 16, 128, 16, 128, 16}},
        FillCase{"I420Black", 4, "I420", 709, false, {0, 0, 0, 255}, Run(8, 16, Run(4, 128))},
        FillCase{"YV12CrFirst", 4, "YV12", 601, true, {0, 255, 255, 255}, Run(8, 194, {0, 0, 171, 171})},
        // P010: Y in both bytes of every sample, chroma in the high bytes.
        FillCase{"P010Cyan", 4, "P010", 601, true, {0, 255, 255, 255}, Run(16, 194, {194, 171, 194, 0, 194, 171, 194, 0})},
        FillCase{"BGRA", 4, "BGRA", 709, false, {1, 2, 3, 4}, {3, 2, 1, 4, 3, 2, 1, 4}},
        FillCase{"RGBA", 4, "RGBA", 709, false, {1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4}},
        FillCase{"RGB3", 4, "RGB3", 709, false, {1, 2, 3, 4}, {1, 2, 3, 1, 2, 3}},
        FillCase{"RGB6", 4, "RGB6", 709, false, {1, 2, 3, 4}, {0, 1, 0, 2, 0, 3, 0, 4}},
        // No fill for BGR3 or coded pictures: the bytes stay.
        FillCase{"BGR3", 4, "BGR3", 709, false, {1, 2, 3, 4}, Run(3, 0xEE)},
        FillCase{"H264", 4, "H264", 709, false, {1, 2, 3, 4}, Run(3, 0xEE)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KTAVVideoBufferTest, FillStaysInsideTheUsedSizeOrTheBlock)
{
    // RGBA with a used size of 12: only the whole 8-byte group is written.
    auto rgba = KTAVVideoBuffer::GetVideoBuffer_RAM("t", Format(4, 1, "RGBA"), 16, false);
    SetBytes(rgba, 0xEE);
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(rgba, &ram);
        // Twelve bytes are one group and a half, so bytes 8 to 11 must keep 0xEE. The write lock
        // ends with this scope, before the fill.
        ram->SetSize(12);
    }
    rgba->FillWithColor(1, 2, 3, 4);
    EXPECT_EQ(Bytes(rgba), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));

    // An NV12 block shorter than its layout is filled as far as it reaches.
    auto shortNV12 = KTAVVideoBuffer::GetVideoBuffer_RAM("t", Format(8, 2, "NV12"), 10, false);
    // The luma of 8 x 2 pixels needs 16 bytes and the block has 10, so only luma is expected and
    // the chroma is never reached.
    shortNV12->FillWithColor(0, 0, 0, 255);
    EXPECT_EQ(Bytes(shortNV12), std::vector<uint8_t>(10, 16));

    // A used size set beyond the block never makes a fill go past it.
    auto bgra = KTAVVideoBuffer::GetVideoBuffer_RAM("t", Format(2, 1, "BGRA"), 8, false);
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(bgra, &ram);
        ram->SetSize(1 << 20);
    }
    // Nothing is compared afterwards: a write past the 8 bytes would show as a crash or in a
    // memory checker. Bytes does not fit here, because it reads as many bytes as the used size
    // says.
    bgra->FillWithColor(1, 2, 3, 4);
    bgra->Clear();
}

TEST_F(KTAVVideoBufferTest, CopyToRAMOfARAMPictureIsASeparateEqualPicture)
{
    auto buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("source", Format(64, 32, "NV12"), 0, false);
    buffer->FillWithColor(10, 200, 30, 255);
    buffer->SetTimestamp(KTAVTimestamp(1234));
    buffer->SetDuration(KTAVDuration(16667));
    buffer->SetKeyFrame(true);
    KTAVMediaBufferPtr copy;
    ASSERT_TRUE(buffer->CopyToRAM(-1, &copy).Succeeded());
    auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(copy);
    ASSERT_TRUE(video);
    EXPECT_NE(video, buffer);
    EXPECT_EQ(Bytes(video), Bytes(buffer));
    // The block of the copy is sized by the used bytes of the source, not by its capacity.
    EXPECT_EQ(video->GetCapacity(), buffer->GetDataSize());
    EXPECT_EQ(video->GetTimestamp().GetMicroseconds(), 1234);
    EXPECT_EQ(video->GetDuration().GetMicroseconds(), 16667);
    // The key frame mark is not carried over, unlike the times, the name and the format.
    EXPECT_FALSE(video->IsKeyFrame());
    EXPECT_EQ(video->GetName(), "source");
    EXPECT_TRUE(*video->GetVideoFormat() == *buffer->GetVideoFormat());
    // Equal formats in separate objects: changing the format of one picture must not change the
    // other.
    EXPECT_NE(video->GetVideoFormat(), buffer->GetVideoFormat());
}

TEST_F(KTAVVideoBufferTest, CopiesRefuseMissingOutputsAndRAMPicturesForTheConvertedCopy)
{
    auto buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("source", Format(16, 16, "NV12"), 0, false);
    // Preset to a known picture so that the check after the refused call can tell that the output
    // was left untouched.
    KTAVMediaBufferPtr output = buffer;
    EXPECT_EQ(buffer->CopyToGPUConverted(-1, &output, nullptr).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_EQ(output, buffer);
    EXPECT_EQ(buffer->CopyToRAM(-1, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(buffer->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr).GetCode(),
              KTAVResult::ErrNullPointer);
}

} // namespace

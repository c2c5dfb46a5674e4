/*
 * Feeds synthetic 1920x1080 pictures through the strategy, splits the 1280x720 results into planes
 * and measures them against libswscale's Lanczos scale of the same source. Picture fills a source
 * from Sample, ScaleBoth runs both scalers, Split separates the channels and PSNR gives the
 * distance. Other tests cover refusals, where the message and an untouched destination matter as
 * much as the failure itself. Strategies share one interop hub, so the order in which they are
 * created and destroyed is tested as well.
 */
#include "engine/processing/KTAVVideoScalerStrategy_Velmora.h"

#include "engine/frames/KTAVFrameBridge.h"
#include "tests/engine/frames/EngineFramesTestSupport.h"
#include "tests/support/KTAVScalerReference.h"
#include "tests/support/KTAVTestColorBars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>

namespace {

using namespace enginetest;

// Both directions shrink by 1.5. Sample and Picture depend on the source size, Destination, Split
// and PictureSize on the output size, so neither group works for pictures of another size.
constexpr int32_t kFromWidth = 1920;
constexpr int32_t kFromHeight = 1080;
constexpr int32_t kToWidth = 1280;
constexpr int32_t kToHeight = 720;

// As functions these can be called while namespace-level constants are being initialised, as
// kConversions does.
KTAVFourCC NV12() { return KTAVMakeFourCC("NV12"); }
KTAVFourCC YUY2() { return KTAVMakeFourCC("YUY2"); }
KTAVFourCC UYVY() { return KTAVMakeFourCC("UYVY"); }

enum class Pattern { Horizontal, Vertical, Diagonal, Constant };

const char* PatternName(Pattern pattern)
{
    switch (pattern) {
    case Pattern::Horizontal: return "horizontal";
    case Pattern::Vertical: return "vertical";
    case Pattern::Diagonal: return "diagonal";
    default: return "constant";
    }
}

// Takes the lowest byte first. A code stored the other way round reads "21VN", matches none of the
// three names and is reversed to "NV12". A code outside those three is reversed too, so its text
// may come out backwards.
std::string FourCCText(KTAVFourCC fourCC)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8)
        text += static_cast<char>((fourCC >> shift) & 0xFF);
    // The code's byte order is not this test's business: any order reads.
    if (text != "NV12" && text != "YUY2" && text != "UYVY")
        text = std::string(text.rbegin(), text.rend());
    return text;
}

// Channel c (0 luma, 1 and 2 chroma) at the luma position (x, y): a ramp
// across the legal range, each channel in another direction so that the
// channels differ; constant pictures are mid-grey with a tint.
uint8_t Sample(Pattern pattern, int c, double x, double y)
{
    // Dividing by the size less one lets the last column and row reach exactly 1, so a luma ramp
    // ends on 235 and not just below it.
    const double u = x / (kFromWidth - 1);
    const double v = y / (kFromHeight - 1);
    double t = 0;
    switch (pattern) {
    case Pattern::Horizontal: t = u; break;
    case Pattern::Vertical: t = v; break;
    case Pattern::Diagonal: t = (u + v) / 2; break;
    // Returns before the chroma reversal and the range mapping below, so these numbers reach the
    // picture as they are. ConstantPicturesStayConstant repeats them and must change with them.
    case Pattern::Constant: return static_cast<uint8_t>(c == 0 ? 100 : c == 1 ? 80 : 180);
    }
    // Only the second chroma channel runs backwards: at the left edge of the horizontal ramp Cb is
    // 16 while Cr is 240. Swapped chroma therefore shows up as a large error.
    if (c == 2)
        t = 1 - t;
    const double low = 16;
    const double high = c == 0 ? 235 : 240;
    // Rounds to nearest instead of cutting off. Luma at the top right corner of the diagonal has t
    // = 0.5, giving 16 + 219 * 0.5 = 125.5, which becomes 126.
    return static_cast<uint8_t>(std::lround(low + (high - low) * t));
}

// Writes rows back to back with no padding, so it relies on RAMBuffer laying pictures out that
// way. The write lock is held until the function returns.
KTAVVideoBufferPtr Picture(KTAVFourCC fourCC, Pattern pattern)
{
    const KTAVVideoBufferPtr buffer = RAMBuffer(fourCC, kFromWidth, kFromHeight);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferWriteLock lock(buffer, &ram);
    uint8_t* data = ram->GetData();
    const int w = kFromWidth;
    const int h = kFromHeight;
    if (fourCC == NV12()) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data[y * w + x] = Sample(pattern, 0, x, y);
        // The interleaved chroma follows directly after the 1920 * 1080 = 2073600 luma bytes.
        uint8_t* chroma = data + w * h;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                // A chroma sample sits on the left luma column of its pair and midway between its
                // two rows: chroma row 10 is taken at luma height 20.5. Leaving out the half row
                // would shift the chroma against the luma.
                chroma[y * w + 2 * x] = Sample(pattern, 1, 2 * x, 2 * y + 0.5);
                chroma[y * w + 2 * x + 1] = Sample(pattern, 2, 2 * x, 2 * y + 0.5);
            }
        return buffer;
    }
    // From here on, a FourCC that is not YUY2 is written in UYVY order.
    const bool yuy2 = fourCC == YUY2();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) {
            // Four bytes carry two pixels. With 3840 bytes a row, pair 3 of row 1 starts at 3840 +
            // 12 = 3852.
            uint8_t* pair = data + y * 2 * w + 4 * x;
            const uint8_t y0 = Sample(pattern, 0, 2 * x, y);
            const uint8_t y1 = Sample(pattern, 0, 2 * x + 1, y);
            // Both pixels share one chroma pair, sampled at the left pixel and on the row itself,
            // since 4:2:2 does not halve the height.
            const uint8_t cb = Sample(pattern, 1, 2 * x, y);
            const uint8_t cr = Sample(pattern, 2, 2 * x, y);
            const uint8_t yuy2Order[4] = {y0, cb, y1, cr};
            const uint8_t uyvyOrder[4] = {cb, y0, cr, y1};
            std::memcpy(pair, yuy2 ? yuy2Order : uyvyOrder, 4);
        }
    return buffer;
}

KTAVVideoBufferPtr Destination(KTAVFourCC fourCC)
{
    return RAMBuffer(fourCC, kToWidth, kToHeight);
}

// The three planes of a packed picture of the output size.
struct Planes {
    // Index 0 is luma, 1 is Cb and 2 is Cr, the same numbering as Sample's channels. Luma holds
    // 921600 samples; a chroma plane holds 230400 for NV12 and 460800 for the packed layouts.
    std::vector<uint8_t> plane[3];
};

// Copies each sample out, so callers may pass the data of a temporary vector that dies at the end
// of the statement, as ScaleBoth does.
Planes Split(const uint8_t* data, KTAVFourCC fourCC)
{
    Planes planes;
    const int w = kToWidth;
    const int h = kToHeight;
    if (fourCC == NV12()) {
        planes.plane[0].assign(data, data + w * h);
        for (int i = 0; i < w * h / 2; i += 2) {
            planes.plane[1].push_back(data[w * h + i]);
            planes.plane[2].push_back(data[w * h + i + 1]);
        }
        return planes;
    }
    const bool yuy2 = fourCC == YUY2();
    for (int i = 0; i < w * h * 2; i += 4) {
        // The offsets mirror the byte orders in Picture: YUY2 is Y0 Cb Y1 Cr and UYVY is Cb Y0 Cr
        // Y1. A change to one function needs the same change in the other.
        planes.plane[0].push_back(data[i + (yuy2 ? 0 : 1)]);
        planes.plane[0].push_back(data[i + (yuy2 ? 2 : 3)]);
        planes.plane[1].push_back(data[i + (yuy2 ? 1 : 0)]);
        planes.plane[2].push_back(data[i + (yuy2 ? 3 : 2)]);
    }
    return planes;
}

// Walks the length of a, so b must be at least as long. An error of 1 in each sample gives a mean
// square of 1 and about 48.1 dB; an error of 2 gives about 42.1 dB.
double PSNR(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    // Identical planes would divide by zero, so they get a fixed 99.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Gives 1382400 bytes for NV12 and 1843200 for the packed layouts, the amount read back from a
// destination.
int64_t PictureSize(KTAVFourCC fourCC)
{
    return fourCC == NV12() ? int64_t{kToWidth} * kToHeight * 3 / 2 : int64_t{kToWidth} * kToHeight * 2;
}

struct Conversion {
    KTAVFourCC from;
    KTAVFourCC to;
};

// A 'YUY2' source reaches 'NV12' (converted first, then resampled).
const Conversion kConversions[] = {{NV12(), UYVY()}, {NV12(), NV12()}, {YUY2(), NV12()}};

class KTAVVideoScalerStrategyVelmoraTest : public EngineFrameFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the strategy exists, and TearDown takes the two down in
        // the opposite order.
        EngineFrameFixture::SetUp();
        mStrategy = std::make_unique<KTAVVideoScalerStrategy_Velmora>();
    }
    void TearDown() override
    {
        // Destroys the strategy, and with it its hold on the hub, while the base fixture is still
        // up.
        mStrategy.reset();
        EngineFrameFixture::TearDown();
    }

    // The scaled picture's planes, and libswscale's Lanczos scale of the same.
    void ScaleBoth(const KTAVVideoBufferPtr& source, KTAVFourCC to, Planes* ours, Planes* theirs)
    {
        // The ASSERT macros need a function returning void, hence the results through pointers. A
        // failed one leaves only this helper; the planes then stay empty and PSNR yields NaN,
        // which also fails the floors in SmoothPicturesMatchLanczos.
        const KTAVVideoBufferPtr out = Destination(to);
        ASSERT_TRUE(out);
        const KTAVResult scaled = mStrategy->Scale(source, out, 2);
        ASSERT_EQ(scaled.GetCode(), KTAVResult::Ok) << scaled.GetMessage();
        *ours = Split(Bytes(out, PictureSize(to)).data(), to);
        *theirs = Split(KTAVScalerReference(source, to, kToWidth, kToHeight, SWS_LANCZOS).data(), to);
    }

    // Held by pointer so that it can be created after the base SetUp and be destroyed and rebuilt
    // in the middle of a test.
    std::unique_ptr<KTAVVideoScalerStrategy_Velmora> mStrategy;
};

TEST_F(KTAVVideoScalerStrategyVelmoraTest, AnswersItsCapabilitiesAndAlgorithm)
{
    EXPECT_EQ(mStrategy->GetAlgorithm(), 2);
    EXPECT_TRUE(mStrategy->SupportsColorConversion());
    EXPECT_TRUE(mStrategy->SupportsScaling());
    // KTAVVideoScaler acts in line with this: given an interlaced picture under algorithm 2, it
    // switches to algorithm 0.
    EXPECT_FALSE(mStrategy->SupportsInterlaced());
}

TEST_F(KTAVVideoScalerStrategyVelmoraTest, SmoothPicturesMatchLanczos)
{
    for (const Conversion& c : kConversions)
        for (Pattern pattern : {Pattern::Horizontal, Pattern::Vertical, Pattern::Diagonal}) {
            SCOPED_TRACE(FourCCText(c.from) + " to " + FourCCText(c.to) + ", " + PatternName(pattern));
            Planes ours;
            Planes theirs;
            ScaleBoth(Picture(c.from, pattern), c.to, &ours, &theirs);
            const double y = PSNR(ours.plane[0], theirs.plane[0]);
            const double cb = PSNR(ours.plane[1], theirs.plane[1]);
            const double cr = PSNR(ours.plane[2], theirs.plane[2]);
            std::printf("%s -> %s %s: PSNR Y %.2f Cb %.2f Cr %.2f dB\n", FourCCText(c.from).c_str(),
                        FourCCText(c.to).c_str(), PatternName(pattern), y, cb, cr);
            // 40 dB allows a root mean square error of about 2.5 levels, and the 36 dB for chroma
            // about 4.
            EXPECT_GE(y, 40.0);
            EXPECT_GE(cb, 36.0);
            EXPECT_GE(cr, 36.0);
        }
}

TEST_F(KTAVVideoScalerStrategyVelmoraTest, ConstantPicturesStayConstant)
{
    // No reference scale is needed, because a flat picture must keep its values whatever the
    // filter; only rounding may move them.
    const int expected[3] = {100, 80, 180};
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(FourCCText(c.from) + " to " + FourCCText(c.to));
        const KTAVVideoBufferPtr out = Destination(c.to);
        ASSERT_EQ(mStrategy->Scale(Picture(c.from, Pattern::Constant), out, 2).GetCode(), KTAVResult::Ok);
        const Planes planes = Split(Bytes(out, PictureSize(c.to)).data(), c.to);
        for (int p = 0; p < 3; ++p) {
            // Counts the samples more than 1 away: for luma 101 passes and 102 is counted. One
            // total per plane keeps a bad picture from printing a failure for each sample.
            int64_t off = 0;
            for (uint8_t value : planes.plane[p])
                off += std::abs(int(value) - expected[p]) > 1;
            EXPECT_EQ(off, 0) << "plane " << p;
        }
    }
}

// Reported only: the resampling puts destination 0 on source 0, where
// libswscale centres the samples, so hard edges differ by design.
TEST_F(KTAVVideoScalerStrategyVelmoraTest, ColourBarsAgainstLanczosAreReported)
{
    // The figures have no floor, but ScaleBoth still requires each conversion to succeed.
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(FourCCText(c.from) + " to " + FourCCText(c.to));
        const auto bars = KTAVTestColorBars(c.from, kFromWidth, kFromHeight);
        ASSERT_TRUE(bars);
        Planes ours;
        Planes theirs;
        ScaleBoth(bars, c.to, &ours, &theirs);
        std::printf("bars %s -> %s: PSNR Y %.2f Cb %.2f Cr %.2f dB\n", FourCCText(c.from).c_str(),
                    FourCCText(c.to).c_str(), PSNR(ours.plane[0], theirs.plane[0]),
                    PSNR(ours.plane[1], theirs.plane[1]), PSNR(ours.plane[2], theirs.plane[2]));
    }
}

TEST_F(KTAVVideoScalerStrategyVelmoraTest, EveryQualityGivesTheSameBytes)
{
    const KTAVVideoBufferPtr source = Picture(NV12(), Pattern::Diagonal);
    std::vector<uint8_t> first;
    for (int32_t quality : {0, 1, 2}) {
        const KTAVVideoBufferPtr out = Destination(UYVY());
        // Each destination starts with different contents, so a byte the strategy left unwritten
        // would show up as a difference between qualities.
        FillPattern(out, static_cast<uint32_t>(quality));
        ASSERT_EQ(mStrategy->Scale(source, out, quality).GetCode(), KTAVResult::Ok);
        const std::vector<uint8_t> bytes = Bytes(out, PictureSize(UYVY()));
        if (first.empty())
            first = bytes;
        else
            EXPECT_EQ(bytes, first) << "quality " << quality;
    }
}

// Options written by someone else between calls do not carry over.
TEST_F(KTAVVideoScalerStrategyVelmoraTest, OptionsAreWrittenAgainForEveryPicture)
{
    const KTAVVideoBufferPtr source = Picture(NV12(), Pattern::Diagonal);
    const KTAVVideoBufferPtr before = Destination(UYVY());
    ASSERT_EQ(mStrategy->Scale(source, before, 0).GetCode(), KTAVResult::Ok);
    const KTAVVideoBufferPtr after = Destination(UYVY());
    ASSERT_EQ(mStrategy->Scale(source, after, 0).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Bytes(after, PictureSize(UYVY())), Bytes(before, PictureSize(UYVY())));
}

// The frame library resamples no packed 4:2:2 picture and has no kernel
// between the two packed 4:2:2 layouts, so 'YUY2' into 'UYVY' has no path,
// scaled or not: the strategy answers that failure and writes nothing.
TEST_F(KTAVVideoScalerStrategyVelmoraTest, PackedIntoOtherPackedIsRefusedUntouched)
{
    const KTAVVideoBufferPtr source = Picture(YUY2(), Pattern::Diagonal);
    const KTAVVideoBufferPtr sameSize = RAMBuffer(UYVY(), kFromWidth, kFromHeight);
    // One destination needs scaling and the other has the source's size, so the refusal is shown
    // to come from the pair of layouts and not from the resampling alone.
    for (const KTAVVideoBufferPtr& out : {Destination(UYVY()), sameSize}) {
        FillPattern(out, 3);
        // Taken from each destination's own format because the two differ: 1843200 bytes for the
        // scaled one and 4147200 for the other.
        const int64_t size = int64_t{out->GetVideoFormat()->mWidth} * 2 * out->GetVideoFormat()->mHeight;
        const std::vector<uint8_t> before = Bytes(out, size);
        const KTAVResult result = mStrategy->Scale(source, out, 2);
        EXPECT_FALSE(result.Succeeded());
        // The code in the message tells this refusal from that of a destination that is too small,
        // which carries 80004005.
        EXPECT_EQ(result.GetMessage(), "AFResult 80004001");
        EXPECT_EQ(Bytes(out, size), before);
    }
    // The strategy still works afterwards.
    EXPECT_TRUE(mStrategy->Scale(Picture(NV12(), Pattern::Diagonal), Destination(UYVY()), 2).Succeeded());
}

TEST_F(KTAVVideoScalerStrategyVelmoraTest, FailuresAreAnsweredNeverOk)
{
    const KTAVVideoBufferPtr source = Picture(NV12(), Pattern::Horizontal);
    // A GPU picture cannot be mapped by the CPU conversion.
    KTAVMediaBufferPtr onGPU;
    ASSERT_TRUE(source->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU).Succeeded());
    // Confirms that the copy really is a GPU buffer; otherwise the refusal below would prove
    // nothing about GPU pictures.
    ASSERT_TRUE(onGPU && onGPU->IsGPUBuffer());
    EXPECT_FALSE(mStrategy->Scale(onGPU, Destination(UYVY()), 2).Succeeded());
    // No buffer to wrap on either side.
    EXPECT_FALSE(mStrategy->Scale(nullptr, Destination(UYVY()), 2).Succeeded());
    EXPECT_FALSE(mStrategy->Scale(source, nullptr, 2).Succeeded());
    // Still working afterwards.
    EXPECT_TRUE(mStrategy->Scale(source, Destination(UYVY()), 2).Succeeded());
}

// Storage that ends at a guard page, one byte short of what the format needs.
TEST_F(KTAVVideoScalerStrategyVelmoraTest, ADestinationSmallerThanItsFormatIsRefused)
{
    // Declared before the pictures, so it is in force when they are allocated and is destroyed
    // after them.
    ScopedGuardPagedRAM guarded;
    const KTAVVideoBufferPtr source = Picture(NV12(), Pattern::Horizontal);
    for (KTAVFourCC to : {UYVY(), NV12()}) {
        SCOPED_TRACE(FourCCText(to));
        const CImageTraits traits =
            MakeImageTraitsForVideoFormat(std::make_shared<KTAVVideoFormat>(Format(to, kToWidth, kToHeight)));
        // Takes the size the image traits compute for this format and leaves out one byte. Writing
        // the whole picture would then touch the guard page and stop the test at once, where
        // ordinary memory might hide the overrun.
        const KTAVVideoBufferPtr small =
            RAMBuffer(to, kToWidth, kToHeight, static_cast<uint32_t>(traits.GetAdjacentAllocationSize(0) - 1));
        ASSERT_TRUE(small);
        const KTAVResult result = mStrategy->Scale(source, small, 2);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.GetMessage(), "AFResult 80004005");
    }
}

TEST_F(KTAVVideoScalerStrategyVelmoraTest, TheLastStrategyReleasesTheHub)
{
    const KTAVVideoBufferPtr source = Picture(NV12(), Pattern::Vertical);
    const KTAVVideoBufferPtr first = Destination(UYVY());
    ASSERT_EQ(mStrategy->Scale(source, first, 2).GetCode(), KTAVResult::Ok);
    // Created while the first strategy is still alive, so the hub has two users when the first one
    // goes.
    auto second = std::make_unique<KTAVVideoScalerStrategy_Velmora>();
    mStrategy.reset();
    // The hub must outlive the first strategy because the second still uses it; only the reset of
    // the second brings the state to 0.
    EXPECT_NE(UInteropHubStorage::GetState(), 0u);
    second.reset();
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
    // Starts the hub again from nothing. The scale below must repeat the bytes of the first run,
    // so nothing in the result may depend on the hub that was released.
    mStrategy = std::make_unique<KTAVVideoScalerStrategy_Velmora>();
    EXPECT_NE(UInteropHubStorage::GetState(), 0u);
    const KTAVVideoBufferPtr again = Destination(UYVY());
    ASSERT_EQ(mStrategy->Scale(source, again, 2).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Bytes(again, PictureSize(UYVY())), Bytes(first, PictureSize(UYVY())));
}

} // namespace

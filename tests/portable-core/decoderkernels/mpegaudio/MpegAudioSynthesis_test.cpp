// The synthesis and output stage on its own: against the standard's V, U and
// W equations evaluated in double, the format and layout rules on values made
// exact by an identity filter bank, the ring's memory, and the scalar form
// against the vector forms.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "tests/portable-core/decoderkernels/mpegaudio/MpegAudioTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <random>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;

// VectorFormsGiveTheScalarBits crosses these two lists, so a format or layout left out here is not
// compared between the scalar and vector forms there.
constexpr Format kFormats[] = {Format::S16, Format::S16Swapped, Format::F32, Format::S32Q24, Format::S32Q24Swapped};
constexpr Layout kLayouts[] = {Layout::Stereo, Layout::Mono, Layout::MonoToStereo};

// The forms present on this processor.
std::vector<const MpegAudioSynthesisForm*> Forms()
{
    // The scalar form goes in first and is always present. VectorFormsGiveTheScalarBits relies on
    // that order: it takes entry 0 as the reference and skips itself when the list has fewer than
    // two entries.
    std::vector<const MpegAudioSynthesisForm*> forms{&kMpegAudioSynthesisScalar};
    // A vector form is listed only when the processor reports its instruction set, since calling
    // it elsewhere would stop the whole test program on an illegal instruction.
    if (NoxCpuInfo.featureFlags & NoxCpuSSSE3)
        forms.push_back(&kMpegAudioSynthesisSSSE3);
    if (NoxCpuInfo.featureFlags & NoxCpuAVX2)
        forms.push_back(&kMpegAudioSynthesisAvx2);
    return forms;
}

// A work record with gains 1.0 and zero rings.
std::unique_ptr<MpegAudioWork> NewWork()
{
    // The zero rings match the zeroed V vector of a new ReferenceFilterBank, so a stage and the
    // reference can be compared from the very first slot.
    auto work = std::make_unique<MpegAudioWork>();
    *work = {};
    for (auto& channel : work->gains)
        std::fill(std::begin(channel), std::end(channel), 1.0f);
    return work;
}

// One channel of the standard's filter bank in double: the V vector shifted
// in by 64, U and W from it, 32 outputs summed over 16 terms.
class ReferenceFilterBank {
public:
    // Takes 32 subband samples already multiplied by their scale factors and returns 32 output
    // samples. Each call advances the history by one slot, so there must be one object per
    // channel, called once for each slot in order.
    std::array<double, 32> Step(const float* s)
    {
        // Runs from the top down so that each value is read before it is overwritten; going
        // upwards would copy the first 64 values through the whole vector.
        for (int i = 1023; i >= 64; --i)
            mV[i] = mV[i - 64];
        // Matrixing: 64 new values from 32 samples. For i = 16 the angle is an odd multiple of
        // pi/2, so that value is zero apart from rounding.
        for (int i = 0; i < 64; ++i) {
            double sum = 0;
            for (int k = 0; k < 32; ++k)
                sum += std::cos((16 + i) * (2 * k + 1) * std::numbers::pi / 64) * double(s[k]);
            mV[i] = sum;
        }
        double u[512];
        // Each block of 128 V values gives its first 32 and its last 32 to U. For i = 0 these are
        // V 0 to 31 and 96 to 127; for i = 7 they are V 896 to 927 and 992 to 1023, which ends
        // exactly at the end of the vector.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 32; ++j) {
                u[64 * i + j] = mV[128 * i + j];
                u[64 * i + 32 + j] = mV[128 * i + 96 + j];
            }
        std::array<double, 32> out{};
        // The window is held as integers in units of 1/65536, so the entry 75038 at index 256 (j =
        // 0, i = 8) weighs about 1.145.
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 16; ++i)
                out[j] += u[j + 32 * i] * CMpegAudioStandardTables::kWindowUnits[j + 32 * i] / 65536.0;
        return out;
    }

private:
    double mV[1024] = {};
};

TEST(MpegAudioSynthesis, FollowsTheStandardEquationsWithinFloatRounding)
{
    const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
    for (const MpegAudioSynthesisForm* form : Forms()) {
        // Work record, positions, reference and random seed all start afresh for each form, so
        // every form gets the same signal from the same empty state.
        auto work = NewWork();
        int32_t positions[2] = {0, 0};
        ReferenceFilterBank reference[2];
        std::mt19937 random(12);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        CKernelGuardedBuffer out(256);
        double largest = 0;
        // A slot stays in use for 16 slots, so 48 slots take the ring round three times and cover
        // its wrap as well as the start from zero.
        for (int slot = 0; slot < 48; ++slot) {
            float scaled[2][32];
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 32; ++k) {
                    // Samples go into set 1 and scale factors into set 2, matching the arguments 1
                    // and 2 of the stage call below. The other sets stay zero, so a stage that
                    // mixed up the two indices would give silence and fail.
                    work->samples[1][c][k] = sample(random);
                    work->scaleFactors[2][c][k] = tables.scaleFactorMultipliers[4 + k % 8];
                    // The reference is fed the product already rounded to float, so the tolerance
                    // below covers the filter bank and not this multiplication.
                    scaled[c][k] = work->samples[1][c][k] * work->scaleFactors[2][c][k];
                }
            form->Stage(Format::F32, Layout::Stereo)(tables, *work, positions, 1, 2, out.Data());
            float pcm[64];
            std::memcpy(pcm, out.Data(), sizeof pcm);
            for (int c = 0; c < 2; ++c) {
                const std::array<double, 32> expected = reference[c].Step(scaled[c]);
                for (int j = 0; j < 32; ++j) {
                    // Channels are interleaved, so sample j of channel c is at 2 * j + c. The
                    // ASSERT ends the test at the first difference, because a wrong ring value
                    // would spoil the following slots too.
                    ASSERT_NEAR(pcm[2 * j + c], expected[j], 2e-6) << "slot " << slot << ", channel " << c;
                    largest = std::max(largest, std::fabs(expected[j]));
                }
            }
        }
        EXPECT_GT(largest, 0.5);  // the signal is not too quiet to show errors
    }
}

// Tables whose filter bank passes subband sample j straight to output j:
// the matrix copies sample k to ring value k, the window takes ring values
// 0 to 31 of the newest slot with weight 1.
std::unique_ptr<MpegAudioTables> IdentityTables()
{
    // Works on a copy, because the standard tables are shared with the other tests and must not
    // change.
    auto tables = CopyOfStandardTables();
    std::memset(tables->synthesisMatrix, 0, sizeof tables->synthesisMatrix);
    std::memset(tables->synthesisWindow, 0, sizeof tables->synthesisWindow);
    // The matrix is stored in two halves of 16 ring values, indexed by half, subband and value
    // within the half. Subband 20 gets its 1.0 in half 1 at place 4, which is ring value 20.
    for (int k = 0; k < 32; ++k)
        tables->synthesisMatrix[k / 16][k][k % 16] = 1.0f;
    // All other weights stay zero, so older slots add nothing and a single call shows its own
    // input alone.
    for (int j = 0; j < 32; ++j)
        tables->synthesisWindow[j] = 1.0f;
    return tables;
}

// Runs one slot of channel values y (exact after the gain) through a stage.
template <typename T>
std::vector<T> RunSlot(const MpegAudioSynthesisForm& form, const MpegAudioTables& tables, Format format,
                       Layout layout, const std::vector<float>& y0, float gain, const std::vector<float>& y1 = {})
{
    // The given values are repeated to fill 32 samples, so y0 must not be empty. With three
    // values, sample 3 is y0[0] again. When y1 is empty both channels carry y0.
    auto work = NewWork();
    for (int c = 0; c < 2; ++c) {
        std::fill(std::begin(work->gains[c]), std::end(work->gains[c]), gain);
        const std::vector<float>& y = c == 0 || y1.empty() ? y0 : y1;
        for (int j = 0; j < 32; ++j) {
            work->samples[0][c][j] = y[size_t(j) % y.size()];
            work->scaleFactors[0][c][j] = 1.0f;
        }
    }
    int32_t positions[2] = {0, 0};
    // The buffer is exactly one slot long in this format and layout, and the returned pointer must
    // equal its end, so a stage that advances by the wrong amount is caught for every combination
    // run through here.
    CKernelGuardedBuffer out(size_t(MpegAudioSlotBytes(format, layout)));
    uint8_t* end = form.Stage(format, layout)(tables, *work, positions, 0, 0, out.Data());
    EXPECT_EQ(end, out.Data() + out.Size());
    std::vector<T> values(out.Size() / sizeof(T));
    std::memcpy(values.data(), out.Data(), out.Size());
    return values;
}

// The gain of 1/32768 cancels the 16-bit full scale, so y is given directly in output steps; as a
// power of two it adds no rounding of its own.
TEST(MpegAudioSynthesisFormats, S16RoundsToEvenAndSaturates)
{
    const auto tables = IdentityTables();
    // The first three are ties and go to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2. The
    // values of 3.0e9 lie beyond int32 as well: converting before limiting would turn the positive
    // one into the most negative int32 on x86, and so into -32768 instead of 32767.
    const std::vector<float> y = {0.5f, 1.5f, -2.5f, 40000.0f, -40000.0f, 3.0e9f, -3.0e9f, 32767.4f};
    const std::vector<int16_t> expected = {0, 2, -2, 32767, -32768, 32767, -32768, 32767};
    for (const MpegAudioSynthesisForm* form : Forms()) {
        const auto values = RunSlot<int16_t>(*form, *tables, Format::S16, Layout::Mono, y, 1.0f / 32768.0f);
        for (size_t j = 0; j < 32; ++j)
            ASSERT_EQ(values[j], expected[j % expected.size()]) << "y = " << y[j % y.size()];
    }
}

TEST(MpegAudioSynthesisFormats, ByteOrdersAndScales)
{
    const auto tables = IdentityTables();
    for (const MpegAudioSynthesisForm* form : Forms()) {
        // S16Swapped: 0x1234 is stored as the bytes 0x12, 0x34.
        const auto swapped16 =
            RunSlot<uint8_t>(*form, *tables, Format::S16Swapped, Layout::Mono, {float(0x1234)}, 1.0f / 32768.0f);
        // Checked byte by byte, since reading the output back as int16_t would make the result
        // depend on the byte order of the machine.
        EXPECT_EQ(swapped16[0], 0x12);
        EXPECT_EQ(swapped16[1], 0x34);
        // S32Q24: 1.0 is 16777216, and nothing is clipped at 2^24.
        const auto q24 = RunSlot<int32_t>(*form, *tables, Format::S32Q24, Layout::Mono, {1.0f, 100.0f, -0.5f}, 1.0f);
        EXPECT_EQ(q24[0], 16777216);
        // 100 times 16777216 still fits below 2^31 = 2147483648. The 200.0 used below would need
        // 3355443200 and does not fit; the limit lies at 128.0.
        EXPECT_EQ(q24[1], 1677721600);
        EXPECT_EQ(q24[2], -8388608);
        // Outside the int32 range a value converts to the most negative int32.
        EXPECT_EQ(RunSlot<int32_t>(*form, *tables, Format::S32Q24, Layout::Mono, {200.0f}, 1.0f)[0],
                  std::numeric_limits<int32_t>::min());
        // S32Q24Swapped: 16777216 is stored as 0x01, 0x00, 0x00, 0x00.
        const auto swapped32 = RunSlot<uint8_t>(*form, *tables, Format::S32Q24Swapped, Layout::Mono, {1.0f}, 1.0f);
        EXPECT_EQ(std::vector<uint8_t>(swapped32.begin(), swapped32.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
        // F32: stored as it is, not clipped.
        EXPECT_EQ(RunSlot<float>(*form, *tables, Format::F32, Layout::Mono, {1.25f}, 1.0f)[0], 1.25f);
    }
}

TEST(MpegAudioSynthesisFormats, LayoutsInterleaveOrDuplicate)
{
    const auto tables = IdentityTables();
    for (const MpegAudioSynthesisForm* form : Forms()) {
        std::vector<float> left(32), right(32);
        // Right is the negative of left and no value is zero, so a swapped or wrongly duplicated
        // channel shows by its sign.
        for (int j = 0; j < 32; ++j)
            left[j] = float(j + 1), right[j] = float(-j - 1);
        const auto stereo = RunSlot<float>(*form, *tables, Format::F32, Layout::Stereo, left, 1.0f, right);
        // Channel 1 is filled here and in the next call although neither layout may use it: any
        // trace of right in these outputs is an error.
        const auto mono = RunSlot<float>(*form, *tables, Format::F32, Layout::Mono, left, 1.0f, right);
        const auto doubled = RunSlot<float>(*form, *tables, Format::F32, Layout::MonoToStereo, left, 1.0f, right);
        ASSERT_EQ(stereo.size(), 64u);
        ASSERT_EQ(mono.size(), 32u);
        for (int j = 0; j < 32; ++j) {
            EXPECT_EQ(stereo[2 * j], left[j]);
            EXPECT_EQ(stereo[2 * j + 1], right[j]);
            EXPECT_EQ(mono[j], left[j]);
            EXPECT_EQ(doubled[2 * j], left[j]);
            EXPECT_EQ(doubled[2 * j + 1], left[j]);
        }
        // The 16-bit layouts pair the same way.
        const auto stereo16 =
            RunSlot<int16_t>(*form, *tables, Format::S16, Layout::Stereo, left, 1.0f / 32768.0f, right);
        const auto doubled16 =
            RunSlot<int16_t>(*form, *tables, Format::S16, Layout::MonoToStereo, left, 1.0f / 32768.0f);
        for (int j = 0; j < 32; ++j) {
            EXPECT_EQ(stereo16[2 * j], j + 1);
            EXPECT_EQ(stereo16[2 * j + 1], -j - 1);
            EXPECT_EQ(doubled16[2 * j], doubled16[2 * j + 1]);
        }
    }
}

// Gains come in four lanes per channel, and output sample j uses lane j % 4. Sample 5 of channel 1
// has lane 1, so it must be 5 * 0.5 = 2.5.
TEST(MpegAudioSynthesisFormats, EachLaneHasItsOwnGain)
{
    const auto tables = IdentityTables();
    auto work = NewWork();
    const float lanes[2][4] = {{1.0f, 2.0f, 4.0f, 8.0f}, {-1.0f, 0.5f, 0.25f, 3.0f}};
    std::memcpy(work->gains, lanes, sizeof lanes);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 32; ++j)
            work->samples[0][c][j] = float(j), work->scaleFactors[0][c][j] = 1.0f;
    // All forms share one work record. What an earlier form left in the rings does no harm,
    // because each call starts at position 0 again and the identity window reads only the slot
    // just written.
    for (const MpegAudioSynthesisForm* form : Forms()) {
        int32_t positions[2] = {0, 0};
        CKernelGuardedBuffer out(256);
        form->Stage(Format::F32, Layout::Stereo)(*tables, *work, positions, 0, 0, out.Data());
        const float* pcm = reinterpret_cast<const float*>(out.Data());
        for (int j = 0; j < 32; ++j)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(pcm[2 * j + c], float(j) * lanes[c][j % 4]) << "sample " << j << ", channel " << c;
    }
}

// The ring: 16 units back per slot, the last 16 slots' values in use.
TEST(MpegAudioSynthesisRing, ZeroSlotsPlayTheTailThenSilence)
{
    const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
    auto work = NewWork();
    int32_t positions[2] = {0, 0};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
    CKernelGuardedBuffer out(256);
    // Five slots of signal are enough to leave a tail. The position starts at 0 and steps down by
    // 16 modulo 256: 240, 224, 208, 192, 176.
    for (int slot = 0; slot < 5; ++slot) {
        for (int k = 0; k < 32; ++k)
            work->samples[0][0][k] = sample(random), work->scaleFactors[0][0][k] = 1.0f;
        kMpegAudioSynthesisScalar.Stage(Format::F32, Layout::Mono)(tables, *work, positions, 0, 0, out.Data());
        EXPECT_EQ(positions[0], (256 - 16 * (slot + 1)) & 0xF0);
    }
    std::memset(work->samples, 0, sizeof work->samples);
    // The last slot with signal is used by its own output and by the 15 after it. Zero slots 1 to
    // 15 must therefore still sound, and from slot 16 on the output must be exactly zero, which
    // shows that old values drop out neither early nor late.
    for (int slot = 1; slot <= 20; ++slot) {
        kMpegAudioSynthesisScalar.Stage(Format::F32, Layout::Mono)(tables, *work, positions, 0, 0, out.Data());
        const float* pcm = reinterpret_cast<const float*>(out.Data());
        const bool silent = std::all_of(pcm, pcm + 32, [](float v) { return v == 0.0f; });
        EXPECT_EQ(silent, slot >= 16) << "zero slot " << slot;
    }
}

#ifdef NDEBUG
// Only the bits of a valid position count: matrixing stays inside the ring.
TEST(MpegAudioSynthesisRing, AnInvalidPositionActsAsItsValidBits)
{
    const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
    auto valid = NewWork(), invalid = NewWork();
    for (int k = 0; k < 32; ++k)
        valid->samples[0][0][k] = invalid->samples[0][0][k] = 0.25f, valid->scaleFactors[0][0][k] =
                                                                        invalid->scaleFactors[0][0][k] = 1.0f;
    // 0x7FFFFFF7 & 0xF0 is 0xF0, so both runs must work on the same part of the ring. The position
    // written back must be equal too, which means the stray bits do not survive the call.
    int32_t validPositions[2] = {0xF0, 0}, invalidPositions[2] = {0x7FFFFFF7, 0};
    CKernelGuardedBuffer a(128), b(128);
    kMpegAudioSynthesisScalar.Stage(Format::F32, Layout::Mono)(tables, *valid, validPositions, 0, 0, a.Data());
    kMpegAudioSynthesisScalar.Stage(Format::F32, Layout::Mono)(tables, *invalid, invalidPositions, 0, 0, b.Data());
    EXPECT_EQ(invalidPositions[0], validPositions[0]);
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), 128), 0);
    EXPECT_EQ(std::memcmp(valid->rings, invalid->rings, sizeof valid->rings), 0);
}
#else
TEST(MpegAudioSynthesisRingDeathTest, DebugBuildsStopOnAnInvalidPosition)
{
    const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
    auto work = NewWork();
    // 8 is not a multiple of 16, so it cannot be the start of a slot. EXPECT_DEATH runs the call
    // in a child process and also needs the quoted text in its error output.
    int32_t positions[2] = {8, 0};
    CKernelGuardedBuffer out(128);
    EXPECT_DEATH(kMpegAudioSynthesisScalar.Stage(Format::F32, Layout::Mono)(tables, *work, positions, 0, 0, out.Data()),
                 "ring positions");
}
#endif

// Every stage of every vector form against the scalar reference on random
// state, large gains included so that the saturation and range rules are
// reached, and subbands zeroed as the layers leave them (whole runs above a
// limit and single ones between): same output, rings and positions.
TEST(MpegAudioSynthesisForms, VectorFormsGiveTheScalarBits)
{
    const std::vector<const MpegAudioSynthesisForm*> forms = Forms();
    if (forms.size() < 2)
        GTEST_SKIP() << "no vector form on this processor";
    const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables();
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (size_t f = 1; f < forms.size(); ++f)
        for (Format format : kFormats)
            for (Layout layout : kLayouts)
                for (float gainScale : {1.0f, 300.0f, 1.0e6f}) {
                    SCOPED_TRACE(testing::Message() << "form " << f << ", format " << int(format) << ", layout "
                                                    << int(layout) << ", gain scale " << gainScale);
                    // Rings start with random values rather than zeros, so the whole 16-slot
                    // history already counts in the first slot compared.
                    auto scalar = NewWork();
                    for (auto& ring : scalar->rings)
                        for (float& v : ring)
                            v = value(random);
                    // Gains take both signs. With the larger scales many samples pass the 16-bit
                    // limits and the int32 range of Q24, where scalar and vector conversions are
                    // most likely to part.
                    for (auto& lanes : scalar->gains)
                        for (float& g : lanes)
                            g = value(random) * gainScale;
                    // Copied only after rings and gains are filled, so both records begin bit for
                    // bit the same.
                    auto simd = NewWork();
                    *simd = *scalar;
                    // The two channels start at different positions, so a form that used one
                    // channel's position for both would be found in the stereo layout.
                    int32_t scalarPositions[2] = {0x30, 0xA0}, simdPositions[2] = {0x30, 0xA0};
                    const size_t bytes = size_t(MpegAudioSlotBytes(format, layout));
                    CKernelGuardedBuffer a(bytes), b(bytes);
                    for (int slot = 0; slot < 40; ++slot) {
                        // Every fourth slot all zero; otherwise nothing, one in three, or
                        // everything from a random limit up zeroed.
                        const int limit = slot % 4 == 3 ? 0 : slot % 4 == 2 ? int(random() % 33) : 32;
                        // All three sets are refilled on every slot, though the stage uses one set
                        // of samples and one of scale factors. Both records receive the same drawn
                        // number, because the random value is evaluated once and then assigned to
                        // each.
                        for (int s = 0; s < 3; ++s)
                            for (int c = 0; c < 2; ++c)
                                for (int k = 0; k < 32; ++k) {
                                    const bool zero = k >= limit || (slot % 4 == 1 && random() % 3 == 0);
                                    scalar->samples[s][c][k] = simd->samples[s][c][k] = zero ? 0.0f : value(random);
                                    scalar->scaleFactors[s][c][k] = simd->scaleFactors[s][c][k] = value(random) * 2;
                                }
                        // The two indices go through all nine pairs in nine slots; slot 5, for
                        // example, takes samples from set 2 and scale factors from set 1.
                        forms[0]->Stage(format, layout)(tables, *scalar, scalarPositions, slot % 3, (slot / 3) % 3,
                                                        a.Data());
                        forms[f]->Stage(format, layout)(tables, *simd, simdPositions, slot % 3, (slot / 3) % 3,
                                                        b.Data());
                        // Compares bits, not values, so even a zero of the other sign counts as a
                        // difference in F32.
                        ASSERT_EQ(std::memcmp(a.Data(), b.Data(), bytes), 0) << "slot " << slot;
                    }
                    // Catches ring differences that did not reach the output, for instance in
                    // values whose window weight is zero or in a channel the layout does not play.
                    EXPECT_EQ(std::memcmp(scalar->rings, simd->rings, sizeof scalar->rings), 0);
                    EXPECT_EQ(scalarPositions[0], simdPositions[0]);
                    EXPECT_EQ(scalarPositions[1], simdPositions[1]);
                }
}

} // namespace

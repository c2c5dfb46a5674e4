// Every SIMD variant of every sound kernel the machine can run, forced in
// turn through the feature override, against its scalar reference: the same
// bytes, fields and counts over one table of cases (0-67 frames, 1-8
// channels, the three sample types, starts 0-15 bytes off alignment, loud
// and quiet samples for the limiter), in guard-paged buffers whose poison
// must stay intact.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/sound/SoundLoopsKernelTable.h"
#include "portable-core/sound/SoundLoopsRecords.h"
#include "tests/support/sound/CGuardPagedSamples.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A feature word with no bits set, so a call made under it can be offered no SIMD level and
// supplies the reference result.
constexpr uint32_t kScalar = 0;
// Built by hand rather than read from the machine, so an AVX2 machine also gets a run without the
// AVX2 bit.
constexpr uint32_t kSSE2 = NoxCpuSSE2 | NoxCpu64Bit | NoxCpuCMPXCHG8B;

// A flags value is only usable on a machine that has those features, because Call really executes
// the kernel it selects. The name appears only in failure messages.
struct Level {
    const char* name;
    uint32_t flags;
};

// The SIMD levels this machine can run, each as a feature word that selects it.
std::vector<Level> SimdLevels()
{
    // The word is read while no override from Call is alive, so it describes the real machine. On
    // a machine with neither feature the list stays empty and the loops over levels run no
    // iterations.
    const uint32_t real = NoxGetCpuFeatureFlags();
    std::vector<Level> levels;
    if (real & NoxCpuSSE2)
        levels.push_back({"SSE2", kSSE2});
    // AVX2 takes the machine's whole word, so the other features it reports stay visible to the
    // dispatch as well.
    if (real & NoxCpuAVX2)
        levels.push_back({"AVX2", real});
    return levels;
}

// Scalar and SIMD runs go through the same table slot, so the feature word is the only thing that
// differs between a reference call and the call under test.
void Call(int entry, void* record, uint32_t flags)
{
    // The override must be a named local: it then lives until the function returns and covers the
    // kernel call. An unnamed temporary would be gone before the next statement.
    CNoxCpuFeatureOverride level(flags);
    SoundLoopsKernelTable[entry].mLevel[3](record);
}

// Returns samples * width bytes, empty for zero samples. Width 4 yields floats, width 1 raw bytes,
// and any other width an int16 in the first two bytes of each sample. The wide flag affects floats
// only: it stretches the range from 1.0 to 2.5 either way, well past the limiter threshold of 0.5.
Bytes RandomSamples(std::mt19937& rng, size_t samples, int width, bool wide)
{
    Bytes bytes(samples * width);
    for (size_t i = 0; i < samples; ++i) {
        if (width == 4) {
            const float v = std::uniform_real_distribution<float>(wide ? -2.5f : -1.0f, wide ? 2.5f : 1.0f)(rng);
            // Copied with memcpy because the vector holds bytes; writing through a float pointer
            // would break the aliasing rules.
            std::memcpy(&bytes[i * 4], &v, 4);
        } else if (width == 1) {
            bytes[i] = static_cast<uint8_t>(rng());
        } else {
            const int16_t v = static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng));
            std::memcpy(&bytes[i * width], &v, 2);
        }
    }
    return bytes;
}

// Scales samples towards zero, so that a limiter at 0.5 finds few of them
// above its threshold and most vectors pass it untouched.
void Quieten(Bytes& bytes, int width)
{
    // The bound is tested on the end of the sample, so a partial sample at the tail is left alone
    // and an empty buffer is skipped.
    for (size_t i = 0; i + width <= bytes.size(); i += width) {
        if (width == 4) {
            float v;
            std::memcpy(&v, &bytes[i], 4);
            // The loudest wide sample, 2.5, becomes 0.375, which is below the 0.5 threshold before
            // any gain is applied.
            v *= 0.15f;
            std::memcpy(&bytes[i], &v, 4);
        } else {
            int16_t v;
            std::memcpy(&v, &bytes[i], 2);
            // Integer division truncates towards zero, so 32767 becomes 4681 and -32768 becomes
            // -4681, about a seventh of full scale.
            v = static_cast<int16_t>(v / 7);
            std::memcpy(&bytes[i], &v, 2);
        }
    }
}

// Results of the reciprocal-estimate limiter may differ from the reference by
// the estimate's relative bound, or one step in 16 bits.
bool WithinEstimate(const uint8_t* a, const uint8_t* b, size_t samples, int width, bool swapped)
{
    // Parameter b is the reference, since the float tolerance is scaled by its value. The width
    // chooses the rule: relative for floats, absolute for 16-bit samples.
    for (size_t i = 0; i < samples; ++i) {
        if (width == 4) {
            float x, y;
            std::memcpy(&x, a + 4 * i, 4);
            std::memcpy(&y, b + 4 * i, 4);
            // The relative part is about 3.7e-4, so a reference of 0.5 allows a difference near
            // 1.8e-4. The added 1e-7 keeps the bound above zero when the reference itself is zero.
            if (std::fabs(x - y) > 1.5f * std::ldexp(1.0f, -12) * std::fabs(y) + 1e-7f)
                return false;
        } else {
            int16_t x, y;
            std::memcpy(&x, a + 2 * i, 2);
            std::memcpy(&y, b + 2 * i, 2);
            // Byte-swapped samples must be turned to native order before subtracting. The values
            // 255 and 256 are one step apart, but stored swapped and read natively they are -256
            // and 1, a difference of 257.
            if (swapped) {
                x = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(x)));
                y = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(y)));
            }
            // Both operands are promoted to int before the subtraction, so even 32767 against
            // -32768 gives 65535 without overflow.
            if (std::abs(x - y) > 1) {
                // Reported here because the caller's assertion sees only a bool and could not tell
                // which sample differed or by how much.
                ADD_FAILURE() << "sample " << i << ": " << x << " against " << y;
                return false;
            }
        }
    }
    return true;
}

// memcmp that accepts empty runs (whose pointers may be null).
bool SameBytes(const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

// GoogleTest builds a new fixture for each test, so every test starts from the same seed and its
// data does not depend on which tests ran before. Within a test the data does depend on the order
// of the draws, so a new draw or a reordered loop changes all later cases. The largest run placed
// in these buffers is 4352 bytes, from eight planes of 67 eight-byte samples.
class SoundLoopsVariants : public testing::Test {
protected:
    std::mt19937 mRng{87};
    CGuardPagedSamples mDestination{8192};
    CGuardPagedSamples mSource{8192};
    CGuardPagedSamples mExtra{8192};
};

TEST_F(SoundLoopsVariants, VectorGainKernelsMatchTheirReference)
{
    // Each case is run twice on equal inputs, first by the scalar kernel on plain vectors and then
    // by the SIMD level in the guarded buffers, and everything the two wrote is compared.
    for (const Level& level : SimdLevels()) {
        for (int entry = 48; entry < 96; ++entry) {
            // The variant number packs four choices: bit 0 is the limiter, (variant >> 1) % 3 the
            // sample format (float, int16, swapped int16), the next factor of two mixing against
            // in place, and 12 and up an additive gain step. Entry 71 is variant 23: limited,
            // swapped int16, mixing, additive. Entries 48 to 95 pass through all 24 variants
            // twice.
            const int variant = entry % 24;
            // The limiter flag (bit 0) set limits, in place and mixing alike.
            const bool mix = (variant / 6) & 1, limit = (variant & 1) != 0, additive = variant >= 12;
            const int width = (variant >> 1) % 3 == 0 ? 4 : 2;
            for (int n = 1; n <= 8; ++n) {
                for (int frames = 0; frames <= 67; ++frames) {
                    // Seven is odd, so any 16 consecutive frame counts visit all 16 offsets,
                    // including those that are not a multiple of the sample size. One channel and
                    // 3 frames give 22 % 16 = 6.
                    const int offset = (frames * 7 + n) % 16;
                    const size_t samples = static_cast<size_t>(frames) * n;
                    Bytes in = RandomSamples(mRng, samples, width, true);
                    Bytes add = RandomSamples(mRng, samples, width, false);
                    if (frames % 3 == 0) {  // mostly below the limiter's threshold
                        Quieten(in, width);
                        Quieten(add, width);
                    }
                    SoundLoopsContext base{};
                    // All eight slots get values even when fewer channels are in use, because the
                    // comparison below covers all eight.
                    for (int c = 0; c < 8; ++c) {
                        base.mGain[c] = std::uniform_real_distribution<double>(0.25, 1.5)(mRng);
                        // The steps are small enough to keep gains positive over 67 frames:
                        // additively 0.25 can fall only to about 0.18, and multiplicatively 0.995
                        // to the 67th power is still about 0.71.
                        base.mStep[c] = additive ? std::uniform_real_distribution<double>(-1e-3, 1e-3)(mRng)
                                                 : std::uniform_real_distribution<double>(0.995, 1.005)(mRng);
                        if (frames % 4 == 1)  // a constant gain
                            base.mStep[c] = additive ? 0.0 : 1.0;
                    }
                    base.mThreshold = 0.5;
                    base.mKnee = 2.0;
                    base.mLimiterConstant = 1.0;
                    base.mFrameCount = frames;
                    base.mChannelCount = n;
                    // An impossible count, so a variant that forgets to store its result differs
                    // from a reference that stored one.
                    base.mProcessed = -7;
                    base.mReserved = 0;

                    SoundLoopsContext expected = base;
                    // The buffer starts as what the destination holds before the call: the signal
                    // to be added to when mixing, or the input itself when the kernel works in
                    // place and has no source.
                    Bytes refOut = mix ? add : in;
                    expected.mDestination = refOut.data();
                    expected.mSource = mix ? in.data() : nullptr;
                    Call(entry, &expected, kScalar);

                    SoundLoopsContext actual = base;
                    // The guarded destination starts from the same bytes as refOut; otherwise a
                    // mixing kernel would add to a different signal. Source and destination share
                    // one offset here.
                    actual.mDestination = mDestination.Place(refOut.size(), offset, mix ? add.data() : in.data());
                    actual.mSource = mix ? mSource.Place(in.size(), offset, in.data()) : nullptr;
                    Call(entry, &actual, level.flags);

                    const std::string where = std::string(level.name) + " entry " + std::to_string(entry) +
                                              " channels " + std::to_string(n) + " frames " + std::to_string(frames);
                    // The count and the gains must match exactly even with the limiter on; the
                    // tolerance below applies to output samples only.
                    ASSERT_EQ(actual.mProcessed, expected.mProcessed) << where;
                    for (int c = 0; c < 8; ++c)
                        ASSERT_EQ(actual.mGain[c], expected.mGain[c]) << where << " slot " << c;
                    // Only limited output may deviate by the estimate. Without the limiter the
                    // variant must reproduce the scalar result bit for bit, so a change in
                    // rounding or operation order in a kernel fails here.
                    if (limit)
                        ASSERT_TRUE(WithinEstimate(mDestination.Run(), refOut.data(), samples, width, (variant >> 1) % 3 == 2)) << where;
                    else
                        ASSERT_TRUE(SameBytes(mDestination.Run(), refOut.data(), refOut.size())) << where;
                    ASSERT_TRUE(mDestination.PoisonIntact()) << where;
                    ASSERT_TRUE(mSource.PoisonIntact()) << where;
                }
            }
        }
    }
}

// The general gain kernels have no SIMD form; they still must keep to their
// buffers at any alignment.
TEST_F(SoundLoopsVariants, GeneralGainKernelsStayInsideTheirBuffers)
{
    // From entry 96 on, each block of 24 variants belongs to one channel count, found as entry /
    // 24 - 3: entry 96 gives 1 and entry 120 gives 2.
    for (int entry = 96; entry < kSoundLoopsGainEntryCount; ++entry) {
        const int variant = entry % 24;
        const bool mix = (variant / 6) & 1;
        const int width = (variant >> 1) % 3 == 0 ? 4 : 2;
        const int n = entry / 24 - 3;
        for (int frames = 0; frames <= 67; frames += 3) {
            const int offset = (frames + entry) % 16;
            const size_t samples = static_cast<size_t>(frames) * n;
            const Bytes in = RandomSamples(mRng, samples, width, true);
            SoundLoopsContext r{};
            for (int c = 0; c < 8; ++c) {
                // 0.75 is exactly representable in binary, so the equality check on the unused
                // slots at the end needs no tolerance.
                r.mGain[c] = 0.75;
                r.mStep[c] = variant >= 12 ? 0.001 : 1.001;
            }
            r.mThreshold = 0.5;
            r.mKnee = 2.0;
            r.mLimiterConstant = 1.0;
            r.mFrameCount = frames;
            r.mChannelCount = n;
            r.mDestination = mDestination.Place(in.size(), offset, in.data());
            // The two offsets add up to 15, so one is even and the other odd, and source and
            // destination never share an alignment. Offset 6 pairs with 9.
            r.mSource = mix ? mSource.Place(in.size(), 15 - offset, in.data()) : nullptr;
            Call(entry, &r, kScalar);
            // No reference run exists in this test, so the count is checked against its
            // definition: samples over all channels, not frames.
            ASSERT_EQ(r.mProcessed, frames * n) << entry;
            ASSERT_TRUE(mDestination.PoisonIntact()) << entry;
            ASSERT_TRUE(mSource.PoisonIntact()) << entry;
            // Slots beyond the channel count must keep their initial gain, so a kernel may not
            // step gains it does not use.
            for (int c = n; c < 8; ++c)
                ASSERT_EQ(r.mGain[c], 0.75);
        }
    }
}

TEST_F(SoundLoopsVariants, DeinterleaveAndInterleaveMatchTheirReference)
{
    const int widths[] = {1, 2, 3, 4, 8};
    for (const Level& level : SimdLevels()) {
        for (int entry : {int(kSoundLoopsDeinterleaveEntry), int(kSoundLoopsInterleaveEntry)}) {
            const bool deinterleave = entry == kSoundLoopsDeinterleaveEntry;
            for (int n = 1; n <= 8; ++n) {
                for (int w : widths) {
                    for (int frames = 0; frames <= 67; ++frames) {
                        // Offset 0 puts every pointer on a boundary (the vector path); others mix.
                        const int offset = (frames % 3 == 0) ? 0 : (frames * 5 + n) % 16;
                        const size_t plane = static_cast<size_t>(frames) * w;
                        const size_t all = plane * n;
                        // Width 1 gives plain random bytes whatever w is, as the results are
                        // compared as bytes and never read as sample values.
                        const Bytes interleaved = RandomSamples(mRng, all, 1, false);
                        std::vector<Bytes> planes(n, Bytes(plane));
                        for (auto& p : planes)
                            for (auto& b : p)
                                b = static_cast<uint8_t>(mRng());
                        // The conditional binds last, so channel 1 is null only when
                        // deinterleaving three or more channels with an odd frame count. Otherwise
                        // the value is -1, which no channel index equals.
                        const int nullChannel = deinterleave && n > 2 && frames % 2 ? 1 : -1;

                        // Reference on plain memory.
                        Bytes refBuffer = deinterleave ? interleaved : Bytes(all, 0);
                        std::vector<Bytes> refPlanes = deinterleave ? std::vector<Bytes>(n, Bytes(plane, 0)) : planes;
                        std::vector<void*> refPointers(n);
                        for (int c = 0; c < n; ++c)
                            refPointers[c] = c == nullChannel ? nullptr : refPlanes[c].data();
                        // The kernel receives the address of this variable and may advance it, so
                        // a separate copy is needed to keep the start of the buffer known for the
                        // distance check.
                        void* refBufferPointer = refBuffer.data();
                        SoundLoopsChannelContext expected{refPointers.data(), &refBufferPointer, frames, n, w, -1};
                        Call(entry, &expected, kScalar);

                        // The variant with the interleaved run guarded and the planes in one guarded run.
                        uint8_t* buffer = mDestination.Place(all, offset, deinterleave ? interleaved.data() : nullptr);
                        // Rounding up to 16 gives every plane the same alignment as the run's
                        // start: 67 frames of width 3 take 201 bytes and get a stride of 208. Zero
                        // frames give a stride of 0, so all planes then share one address.
                        const size_t stride = (plane + 15) / 16 * 16;
                        uint8_t* planeRun = mSource.Place(stride * n, offset);
                        std::vector<void*> pointers(n);
                        for (int c = 0; c < n; ++c) {
                            pointers[c] = c == nullChannel ? nullptr : planeRun + stride * c;
                            // An empty vector may return a null data pointer, which memcpy must
                            // not be given even for zero bytes.
                            if (!deinterleave && plane != 0)
                                std::memcpy(planeRun + stride * c, planes[c].data(), plane);
                        }
                        void* bufferPointer = buffer;
                        SoundLoopsChannelContext actual{pointers.data(), &bufferPointer, frames, n, w, -1};
                        Call(entry, &actual, level.flags);

                        const std::string where = std::string(level.name) + (deinterleave ? " de" : " ") +
                                                  "interleave n " + std::to_string(n) + " w " + std::to_string(w) +
                                                  " frames " + std::to_string(frames);
                        ASSERT_EQ(actual.mProcessed, expected.mProcessed) << where;
                        ASSERT_EQ(actual.mFrameCount, frames) << where;
                        // Both runs live in different memory, so what is compared is how far each
                        // call moved its pointer, not the pointers themselves.
                        ASSERT_EQ(static_cast<uint8_t*>(bufferPointer) - buffer,
                                  static_cast<uint8_t*>(refBufferPointer) - refBuffer.data())
                            << where;
                        for (int c = 0; c < n; ++c) {
                            if (c == nullChannel) {
                                // A skipped channel must stay null: advancing its pointer like the
                                // others would turn it into a bogus address.
                                ASSERT_EQ(pointers[c], nullptr) << where;
                                continue;
                            }
                            ASSERT_EQ(static_cast<uint8_t*>(pointers[c]) - (planeRun + stride * c),
                                      static_cast<uint8_t*>(refPointers[c]) - refPlanes[c].data())
                                << where;
                            // Together with the comparison of the interleaved buffer below, this
                            // covers both directions: one check verifies the output and the other
                            // that the input was left unchanged.
                            ASSERT_TRUE(SameBytes(planeRun + stride * c, refPlanes[c].data(), plane)) << where;
                        }
                        ASSERT_TRUE(SameBytes(buffer, refBuffer.data(), all)) << where;
                        ASSERT_TRUE(mDestination.PoisonIntact()) << where;
                    }
                }
            }
        }
    }
}

TEST_F(SoundLoopsVariants, MixdownAndReplicateMatchTheirReference)
{
    for (const Level& level : SimdLevels()) {
        for (int entry : {int(kSoundLoopsMixdownEntry), int(kSoundLoopsReplicateEntry)}) {
            const bool mixdown = entry == kSoundLoopsMixdownEntry;
            const int modes[] = {1, 2, 3};
            const int directions[] = {0, -1};
            for (int m = 0; m < (mixdown ? 3 : 2); ++m) {
                for (int w : {2, 4}) {
                    // Mixdown takes its width from the mode, so the second pass over w would only
                    // repeat the same cases.
                    if (mixdown && w != 2)
                        continue;
                    const int mode = mixdown ? modes[m] : directions[m];
                    // For mixdown, mode 1 works on 4-byte samples and modes 2 and 3 on 2-byte
                    // ones. Replicate tries both widths in each direction.
                    const int width = mixdown ? (mode == 1 ? 4 : 2) : w;
                    for (int n : {1, 2, 3}) {
                        for (int frames = 0; frames <= 67; ++frames) {
                            const int offset = frames % 4 == 0 ? 0 : frames % 16;
                            // Mixdown reads two samples for each one it writes, and replicate the
                            // reverse. With 67 frames of width 4, mixdown reads 536 bytes and
                            // writes 268.
                            const size_t inBytes = static_cast<size_t>(frames) * width * (mixdown ? 2 : 1);
                            const size_t outBytes = static_cast<size_t>(frames) * width * (mixdown ? 1 : 2);
                            const Bytes in = RandomSamples(mRng, inBytes / width, width, false);
                            Bytes refOut(outBytes, 0x11);
                            SoundLoopsMixContext expected{refOut.data(), in.data(), frames, n, mode, width, 0};
                            // The reference stands on plain memory, whose alignment decides refusals.
                            alignas(16) static uint8_t aligned[1 << 12];
                            // The array is static and keeps the bytes of the previous case, so it
                            // is refilled each time. The value equals the fill of the guarded run,
                            // which makes a refused call that writes nothing compare equal on both
                            // sides.
                            std::memset(aligned, 0x11, sizeof aligned);
                            // The reference destination gets the same offset from a 16-byte
                            // boundary as the guarded one, so that both calls face the same
                            // alignment decision.
                            expected.mDestination = aligned + offset;
                            Call(entry, &expected, kScalar);

                            Bytes fill(outBytes, 0x11);
                            // The source sits three bytes further round than the destination, so
                            // the two never share an alignment: offset 0 pairs with 3, and 14 with
                            // 1.
                            SoundLoopsMixContext actual{mDestination.Place(outBytes, offset, fill.data()),
                                                        mSource.Place(inBytes, (offset + 3) % 16, in.data()),
                                                        frames, n, mode, width, 0};
                            Call(entry, &actual, level.flags);
                            const std::string where = std::string(level.name) + (mixdown ? " mixdown" : " replicate") +
                                                      " mode " + std::to_string(mode) + " n " + std::to_string(n) +
                                                      " frames " + std::to_string(frames);
                            ASSERT_EQ(actual.mProcessed, expected.mProcessed) << where;
                            ASSERT_TRUE(SameBytes(mDestination.Run(), aligned + offset, outBytes)) << where;
                            ASSERT_TRUE(mDestination.PoisonIntact()) << where;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(SoundLoopsVariants, MeasuringKernelsMatchTheirReference)
{
    const int framesPerVector[] = {8, 4, 2, 2, 1, 1, 1, 1};
    for (const Level& level : SimdLevels()) {
        for (int entry = kSoundLoopsMeasureFloatAlignedEntry; entry <= kSoundLoopsMeasureSwappedInt16Entry; ++entry) {
            const bool isFloat = entry <= kSoundLoopsMeasureFloatEntry;
            const int width = isFloat ? 4 : 2;
            for (int n = 1; n <= 8; ++n) {
                for (int rows = 0; rows <= 3; ++rows) {
                    for (int perRow = 1; perRow <= 9; perRow += 2) {
                        // The stride is the byte size of one group of whole frames: mono float
                        // gives 8 * 1 * 4 = 32, three float channels 2 * 3 * 4 = 24, five 1 * 5 *
                        // 4 = 20. It is therefore not always a multiple of 16.
                        const int stride = framesPerVector[n - 1] * n * width;
                        const size_t bytes = static_cast<size_t>(rows) * perRow * stride;
                        const int offset = (rows * 16 + perRow + n) % 16;
                        Bytes data = RandomSamples(mRng, bytes / width, width, true);
                        // Random data seldom hits the ends of the 16-bit range, so both are
                        // planted as samples 1 and 3. The size test keeps the second copy, which
                        // ends at byte 8, inside the data.
                        if (!isFloat && data.size() >= 8) {
                            const int16_t edges[] = {32767, -32768};
                            std::memcpy(&data[2], &edges[0], 2);
                            std::memcpy(&data[6], &edges[1], 2);
                        }
                        // The reference reads its run with room to spare; the variant's run ends at the guard.
                        Bytes padded = data;
                        padded.resize(data.size() + 32);
                        SoundLoopsMeterContext expected{};
                        expected.mData = padded.data();
                        expected.mChannelCount = n;
                        expected.mRowCount = rows;
                        expected.mVectorsPerRow = perRow;
                        expected.mStride = stride;
                        Call(entry, &expected, kScalar);

                        SoundLoopsMeterContext actual = expected;
                        actual.mData = mDestination.Place(bytes, offset, data.data());
                        Call(entry, &actual, level.flags);
                        const std::string where = std::string(level.name) + " entry " + std::to_string(entry) +
                                                  " n " + std::to_string(n) + " rows " + std::to_string(rows) +
                                                  " per row " + std::to_string(perRow);
                        // The meters are compared as raw bytes, so sums of squares must agree to
                        // the last bit and a variant has to add in an order that gives the same
                        // rounding as the reference.
                        ASSERT_TRUE(SameBytes(actual.mPeak, expected.mPeak, sizeof expected.mPeak)) << where;
                        ASSERT_TRUE(SameBytes(actual.mSumOfSquares, expected.mSumOfSquares,
                                                 sizeof expected.mSumOfSquares))
                            << where;
                        ASSERT_TRUE(SameBytes(actual.mRowClipMaximum, expected.mRowClipMaximum, 16)) << where;
                        ASSERT_TRUE(SameBytes(actual.mClipTotal, expected.mClipTotal, 16)) << where;
                        // The end pointer is checked as a distance from each run's own start,
                        // which shows that both calls walked the same number of bytes.
                        ASSERT_EQ(static_cast<const uint8_t*>(actual.mEnd) - mDestination.Run(),
                                  static_cast<const uint8_t*>(expected.mEnd) - padded.data())
                            << where;
                        ASSERT_TRUE(mDestination.PoisonIntact()) << where;
                    }
                }
            }
        }
    }
}

// Input frames a polyphase call walks: the last position reached plus the
// taps of one output.
int64_t InputFrames(int frames, int phases, int step, int phase, int taps)
{
    int64_t position = 0;
    // The first output reads from position 0, so only frames - 1 advances count. With 2 phases,
    // step 5, starting phase 1, 3 frames and 8 taps, the phase goes 1, 0, 1 while the position
    // goes 0, 3, 5, and the result is 5 + 8 = 13.
    for (int i = 0; i + 1 < frames; ++i) {
        phase += step;
        // A loop rather than a single test, because a step larger than the phase count can pass
        // several input frames for one output.
        while (phase >= phases) {
            phase -= phases;
            ++position;
        }
    }
    // Zero frames need no input at all. With zero taps the walked positions still count, though no
    // coefficients are applied.
    return frames > 0 ? position + (taps > 0 ? taps : 0) : 0;
}

TEST_F(SoundLoopsVariants, PolyphaseAndDotProductKernelsMatchTheirReference)
{
    struct Ratio {
        int L, M;
    };
    // L is the number of filter phases and M the phase step per output, as they are passed to
    // InputFrames. The pairs cover equal rates, more outputs than inputs, and fewer.
    const Ratio ratios[] = {{1, 1}, {3, 2}, {2, 5}, {160, 147}, {147, 160}};
    const int tapCounts[] = {0, 5, 8, 12, 16, 24, 48};
    for (const Level& level : SimdLevels()) {
        for (int entry = kSoundLoopsPolyphaseFloatMonoEntry; entry <= kSoundLoopsPolyphaseInt16StereoEntry; ++entry) {
            // Decoding by bit 0 and by a threshold relies on the entries standing in the order
            // float mono, float stereo, int16 mono, int16 stereo.
            const bool stereo = (entry - kSoundLoopsPolyphaseFloatMonoEntry) & 1;
            const bool isShort = entry >= kSoundLoopsPolyphaseInt16MonoEntry;
            const int channels = stereo ? 2 : 1, width = isShort ? 2 : 4;
            for (const Ratio& ratio : ratios) {
                for (int taps : tapCounts) {
                    // One row of taps for each phase, so the table holds L * taps coefficients:
                    // 160 phases of 48 taps make 7680. The rows record keeps only a pointer to it,
                    // so the table must outlive both calls.
                    std::vector<float> table(static_cast<size_t>(ratio.L) * (taps > 0 ? taps : 0));
                    for (float& c : table)
                        c = std::uniform_real_distribution<float>(-0.5f, 0.5f)(mRng);
                    const SoundLoopsFilterRows rows{ratio.L, ratio.M, taps, table.data()};
                    // Every count from 0 to 10 is tried, then steps of 7 up to 66, which keeps the
                    // short runs dense without multiplying the cases.
                    for (int frames = 0; frames <= 67; frames += (frames < 10 ? 1 : 7)) {
                        // The remainder keeps the starting phase below L, so it always names an
                        // existing row of the table.
                        const int phase = frames % ratio.L;
                        const int64_t inFrames = InputFrames(frames, ratio.L, ratio.M, phase, taps);
                        // The input holds exactly the frames the walk needs, with no slack that
                        // could hide a read past the end.
                        const Bytes in = RandomSamples(mRng, inFrames * channels, width, false);
                        std::vector<float> refOut(static_cast<size_t>(frames) * channels, -3.0f);
                        SoundLoopsResampleParams expected{refOut.data(), in.data(), &rows, frames, channels, phase, -1};
                        Call(entry, &expected, kScalar);

                        const int offset = (frames + taps) % 16;
                        // The offset is rounded down to a multiple of 4 because the run is used as
                        // floats: 13 becomes 12. The input below is rounded to its own sample
                        // width in the same way.
                        auto* out = reinterpret_cast<float*>(
                            mDestination.Place(refOut.size() * 4, offset & ~3, nullptr));
                        SoundLoopsResampleParams actual{out, mSource.Place(in.size(), offset & ~(width - 1), in.data()),
                                                        &rows, frames, channels, phase, -1};
                        Call(entry, &actual, level.flags);
                        const std::string where = std::string(level.name) + " entry " + std::to_string(entry) +
                                                  " L " + std::to_string(ratio.L) + " taps " + std::to_string(taps) +
                                                  " frames " + std::to_string(frames);
                        ASSERT_EQ(actual.mProduced, expected.mProduced) << where;
                        ASSERT_TRUE(SameBytes(out, refOut.data(), refOut.size() * 4)) << where;
                        ASSERT_TRUE(mDestination.PoisonIntact()) << where;
                        ASSERT_TRUE(mSource.PoisonIntact()) << where;
                    }
                }
            }
        }
        for (int entry = kSoundLoopsDotProductFloatMonoEntry; entry <= kSoundLoopsDotProductInt16StereoEntry; ++entry) {
            const bool stereo = (entry - kSoundLoopsDotProductFloatMonoEntry) & 1;
            const bool isShort = entry >= kSoundLoopsDotProductInt16MonoEntry;
            const int channels = stereo ? 2 : 1, width = isShort ? 2 : 4;
            for (int count = -1; count <= 67; ++count) {
                // Counts are rounded up to whole groups, 4 for stereo and 8 for mono, and the
                // buffers must hold the full group: a count of 9 needs 12 coefficients in stereo
                // and 16 in mono. Counts of zero and below need none.
                const int covered = count <= 0 ? 0 : stereo ? (count + 3) / 4 * 4 : (count + 7) / 8 * 8;
                std::vector<float> coefficients(covered);
                for (float& c : coefficients)
                    c = std::uniform_real_distribution<float>(-1.0f, 1.0f)(mRng);
                const Bytes samples = RandomSamples(mRng, static_cast<size_t>(covered) * channels, width, false);
                // The reference sums start at 9 and the variant's at 7, so a lane that neither
                // call writes still shows up as a difference. All four lanes must therefore be
                // stored, even for an empty count.
                alignas(16) float expectedSums[4] = {9, 9, 9, 9};
                SoundLoopsDotProductParams expected{expectedSums, samples.data(), coefficients.data(), count, -1};
                Call(entry, &expected, kScalar);
                alignas(16) float sums[4] = {7, 7, 7, 7};
                // Coefficients get a guarded buffer of their own, so reads past the end of either
                // input can be noticed separately. The offsets vary independently: a count of 7
                // with float samples puts the coefficients at 12 and the samples at 4.
                auto* c = reinterpret_cast<float*>(mExtra.Place(covered * 4, (count * 4) % 16, coefficients.data()));
                SoundLoopsDotProductParams actual{sums, mSource.Place(samples.size(), count % 16 & ~(width - 1),
                                                                      samples.data()),
                                                  c, count, -1};
                Call(entry, &actual, level.flags);
                ASSERT_EQ(actual.mConsumed, expected.mConsumed) << level.name << " " << entry << " " << count;
                ASSERT_TRUE(SameBytes(sums, expectedSums, sizeof sums)) << level.name << " " << entry << " " << count;
            }
        }
    }
}

}  // namespace

/*
 * Hands sound records to the kernels that the table holds for this processor. The channel, mix,
 * meter and filter runners are one lookup and one call through RunOne. Gain takes several kernels
 * in turn: a short head brings the buffers to a vector boundary, then each later kernel starts at
 * the frame where the one before it stopped. The caller's own record carries the state between
 * these kernels, so its count and pointers change during a call and are put back before return.
 * SoundLoopsRunAlignedPiece and SoundLoopsRunAutomaticGain call each other, and the length test in
 * the former ends that recursion.
 */
#include "portable-core/sound/SoundLoopsRunners.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/sound/SoundLoopsGainKernels.h"
#include "portable-core/sound/SoundLoopsKernelTable.h"
#include "portable-core/sound/SoundLoopsKernelVariants.h"

namespace {

// Bits 1, 2 and 12 of the feature word: the 16-byte vector level.
constexpr uint32_t kVectorMask = (1u << 1) | (1u << 2) | (1u << 12);

// Bytes per frame: float stereo gives 4 * 2 = 8, six channels of 16-bit samples 2 * 6 = 12. A
// sample type other than float counts as two bytes.
int32_t FrameSize(const SoundLoopsContext* r)
{
    return (r->mSampleType == kSoundLoopsSampleFloat ? 4 : 2) * r->mChannelCount;
}

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The mask test needs a to be a power of two. A null source means the gain runs in place, so the
// destination alone decides.
bool Aligned(const SoundLoopsContext* r, uintptr_t a)
{
    return (Address(r->mDestination) & (a - 1)) == 0 && (r->mSource == nullptr || (Address(r->mSource) & (a - 1)) == 0);
}

// SoundLoopsFindKernel at the runners' level, without the call when that
// level's slot is filled (as it is in every entry).
SoundLoopsKernel Kernel(int entry)
{
    const SoundLoopsKernelEntry& e = SoundLoopsKernelTable[entry];
    return SoundLoopsProcessorLevel >= 3 && e.mLevel[3] != nullptr ? e.mLevel[3] : SoundLoopsFindKernel(e, -1);
}

// A slot without a kernel leaves the record untouched. The entry is a plain int and the kernels
// share one pointer type, so the compiler does not notice an entry paired with the wrong record
// type.
template <class Record>
void RunOne(int entry, Record* record)
{
    if (SoundLoopsKernel f = Kernel(entry))
        f(record);
}

}  // namespace

void SoundLoopsRunAutomaticGain(SoundLoopsContext* r)
{
    const int32_t n = r->mChannelCount;
    if (n < 1 || n > 8) {
        r->mProcessed = 0;
        return;
    }
    const int32_t frames = r->mFrameCount;
    const void* const source0 = r->mSource;
    void* const destination0 = r->mDestination;
    const int32_t frameSize = FrameSize(r);
    const uint32_t features = NoxCpuInfo.featureFlags;

    // Blocks 0 to 3 are kernel groups tried in ascending order. Block 4 stands for the kernel made
    // for one channel count and comes last, so starting here skips the aligned groups.
    int block = 4;
    int32_t head = 0;
    bool decided = false;
    // Only 1, 2, 4 or 8 channels pass: their frames of 2 to 32 bytes fit evenly with the vector
    // width, while 3, 5, 6 and 7 channels go straight to block 4.
    if ((n & (n - 1)) == 0 && (features & NoxCpuAVX2)) {
        if (Aligned(r, 32)) {
            block = 0;
            decided = true;
        } else {
            // This already applies the gain to the head frames; the loop below must step over
            // them, not run them again.
            head = SoundLoopsRunAlignedPiece(r, 5);
            if (head > 0) {
                block = 0;
                decided = true;
            }
        }
    }
    if (!decided && (n & (n - 1)) == 0 && (features & kVectorMask)) {
        if (Aligned(r, 16)) {
            block = 2;
            head = 0;
        } else {
            // Reached also when the 32-byte attempt gave nothing. Eight float stereo frames, 64
            // bytes, are too short for that one (96) but long enough here (48): at 8 bytes past a
            // boundary the head is one frame.
            head = SoundLoopsRunAlignedPiece(r, 4);
            block = head > 0 ? 2 : 4;
        }
    }

    const int variant = SoundLoopsGainVariant(r->mSampleType, source0 != nullptr, r->mFlags);
    int32_t remaining = frames;
    int32_t done = 0;
    const unsigned char* source = static_cast<const unsigned char*>(source0);
    unsigned char* destination = static_cast<unsigned char*>(destination0);
    // c is the number of frames finished by the previous step. Starting it at head makes the first
    // pass move past the frames done above.
    int32_t c = head;
    for (;;) {
        if (c > 0) {
            // A null source has to stay null, since kernels and variant were chosen for in-place
            // work.
            if (source != nullptr)
                source += static_cast<int64_t>(c) * frameSize;
            destination += static_cast<int64_t>(c) * frameSize;
            remaining -= c;
            done += c;
        }
        // Tested after the advance, so that the last kernel's frames are part of done.
        if (block > 11 || remaining <= 0)
            break;
        int use;
        int next;
        if (block == 4) {
            // Channel counts 1 to 8 map to groups 4 to 11, and next = 12 then ends the loop.
            use = n + 3;
            next = 12;
        } else {
            use = block;
            next = block + 1;
        }
        // Each group has 24 consecutive entries: six channels in block 4 use group 9, which starts
        // at entry 216.
        SoundLoopsKernel f = Kernel(24 * use + variant);
        // The 32-byte body forms report nothing done: calling one would
        // change nothing, so the next block is tried at once.
        if (f == nullptr || f == &SoundLoopsAutomaticGainWide) {
            block = next;
            // Without this reset the previous kernel's frames would be stepped over a second time.
            c = 0;
            continue;
        }
        // The record now describes only what is left, so a kernel needs no knowledge of the
        // earlier ones.
        r->mFrameCount = remaining;
        r->mSource = source;
        r->mDestination = destination;
        r->mReserved = 0;
        // Cleared so that a kernel which does not write it counts as zero frames, not as the
        // previous kernel's result.
        r->mProcessed = 0;
        f(r);
        // Kernels count samples, this runner counts frames: 48 samples are 48 >> 1 = 24 stereo
        // frames, or 48 / 6 = 8 frames of six channels. At zero or below, the next block starts at
        // the same frame.
        if (r->mProcessed <= 0)
            c = r->mProcessed;
        else
            c = (n & (n - 1)) == 0 ? r->mProcessed >> std::countr_zero(static_cast<uint32_t>(n)) : r->mProcessed / n;
        block = next;
    }
    r->mFrameCount = frames;
    r->mSource = source0;
    r->mDestination = destination0;
    r->mProcessed = done;
}

void SoundLoopsRunAutomaticGainFrom(SoundLoopsContext* r, const void* input)
{
    const int32_t n = r->mChannelCount;
    const int32_t frames = r->mFrameCount;
    // Calls that do not fit the copying form go to the plain runner with the record as it is, and
    // input is not read.
    if (input == nullptr || r->mSource != nullptr || r->mDestination == nullptr || n < 1 || n > 8 || frames <= 0) {
        SoundLoopsRunAutomaticGain(r);
        return;
    }
    const int32_t frameSize = FrameSize(r);
    void* const destination0 = r->mDestination;
    // The in-place chain starts, for float samples at a 32-byte boundary with
    // a power-of-two channel count on AVX2, with the 8-sample vector kernel
    // over the whole run: its form reading from input does the copy and that
    // kernel in one pass. What it leaves (under 8 samples) starts again at a
    // 32-byte boundary, so the in-place chain takes it on as it would have.
    int32_t done = 0;
    if (r->mSampleType == kSoundLoopsSampleFloat && (n & (n - 1)) == 0 && (NoxCpuInfo.featureFlags & NoxCpuAVX2) &&
        SoundLoopsProcessorLevel >= 3 && Aligned(r, 32)) {
        const int variant = SoundLoopsGainVariant(r->mSampleType, false, r->mFlags);
        r->mReserved = 0;
        r->mProcessed = 0;
        kSoundLoopsGainVectorFromAVX2[variant](r, input);
        // Samples to frames again: 101 stereo frames are 202 samples, of which the vector kernel
        // can take 200, so done is 100 and one frame remains.
        if (r->mProcessed > 0)
            done = r->mProcessed >> std::countr_zero(static_cast<uint32_t>(n));
    }
    const int32_t rest = frames - done;
    int32_t restDone = 0;
    if (rest > 0) {
        const int64_t at = static_cast<int64_t>(done) * frameSize;
        unsigned char* d = static_cast<unsigned char*>(destination0) + at;
        // Copies only the frames the vector kernel left. Copying from the start would overwrite
        // finished samples with input that has no gain applied.
        std::memcpy(d, static_cast<const unsigned char*>(input) + at, static_cast<size_t>(rest) * frameSize);
        r->mDestination = d;
        r->mFrameCount = rest;
        r->mProcessed = 0;
        SoundLoopsRunAutomaticGain(r);
        restDone = r->mProcessed;
    }
    r->mFrameCount = frames;
    r->mDestination = destination0;
    r->mProcessed = done + restDone;
}

int32_t SoundLoopsRunAlignedPiece(SoundLoopsContext* r, int shift)
{
    const int64_t a = int64_t{1} << shift;
    const int64_t frameSize = FrameSize(r);
    const int32_t frames = r->mFrameCount;
    // At least three vectors are required, 96 or 48 bytes. A head is shorter than one vector, so
    // the nested gain run below fails this test at the same shift and the recursion stops.
    if (static_cast<int64_t>(frames) * frameSize < 3 * a)
        return 0;
    // Bytes up to the next boundary: for a = 32 and an address 20 past one, 32 - 20 = 12. The
    // outer mask turns 32 into 0 for an address already on the boundary.
    const int64_t head = (a - static_cast<int64_t>(Address(r->mDestination) & (a - 1))) & (a - 1);
    if (r->mSource != nullptr) {
        // One head length must align both buffers, so source and destination have to be equally
        // far from their boundaries.
        const int64_t sourceHead = (a - static_cast<int64_t>(Address(r->mSource) & (a - 1))) & (a - 1);
        if (sourceHead != head)
            return 0;
    }
    // The head has to be whole frames: 12 bytes are three float mono frames, but one and a half
    // float stereo frames, which returns 0.
    const int64_t headFrames = head / frameSize;
    if (headFrames > frames || headFrames * frameSize != head)
        return 0;
    // The nested run overwrites mProcessed and puts the pointers back itself, so only the two
    // counts are restored here.
    const int32_t saved = r->mProcessed;
    r->mFrameCount = static_cast<int32_t>(headFrames);
    r->mProcessed = 0;
    SoundLoopsRunAutomaticGain(r);
    const int32_t result = r->mProcessed;
    r->mFrameCount = frames;
    r->mProcessed = saved;
    return result;
}

void SoundLoopsDeinterleave(SoundLoopsChannelContext* r) { RunOne(kSoundLoopsDeinterleaveEntry, r); }
void SoundLoopsInterleave(SoundLoopsChannelContext* r) { RunOne(kSoundLoopsInterleaveEntry, r); }
void SoundLoopsMixdown(SoundLoopsMixContext* r) { RunOne(kSoundLoopsMixdownEntry, r); }
void SoundLoopsReplicate(SoundLoopsMixContext* r) { RunOne(kSoundLoopsReplicateEntry, r); }
void SoundLoopsMeasureFloatAligned(SoundLoopsMeterContext* r) { RunOne(kSoundLoopsMeasureFloatAlignedEntry, r); }
void SoundLoopsMeasureFloat(SoundLoopsMeterContext* r) { RunOne(kSoundLoopsMeasureFloatEntry, r); }
void SoundLoopsMeasureInt16Aligned(SoundLoopsMeterContext* r) { RunOne(kSoundLoopsMeasureInt16AlignedEntry, r); }
void SoundLoopsMeasureSwappedInt16Aligned(SoundLoopsMeterContext* r)
{
    RunOne(kSoundLoopsMeasureSwappedInt16AlignedEntry, r);
}
void SoundLoopsMeasureInt16(SoundLoopsMeterContext* r) { RunOne(kSoundLoopsMeasureInt16Entry, r); }
void SoundLoopsMeasureSwappedInt16(SoundLoopsMeterContext* r) { RunOne(kSoundLoopsMeasureSwappedInt16Entry, r); }

void SoundLoopsDotProduct(SoundLoopsDotProductParams* r) { RunOne(kSoundLoopsDotProductFloatMonoEntry, r); }
void SoundLoopsDotProductStereo(SoundLoopsDotProductParams* r) { RunOne(kSoundLoopsDotProductFloatStereoEntry, r); }
void SoundLoopsDotProductInt16(SoundLoopsDotProductParams* r) { RunOne(kSoundLoopsDotProductInt16MonoEntry, r); }
void SoundLoopsDotProductInt16Stereo(SoundLoopsDotProductParams* r)
{
    RunOne(kSoundLoopsDotProductInt16StereoEntry, r);
}
void SoundLoopsPolyphase(SoundLoopsResampleParams* r) { RunOne(kSoundLoopsPolyphaseFloatMonoEntry, r); }
void SoundLoopsPolyphaseStereo(SoundLoopsResampleParams* r) { RunOne(kSoundLoopsPolyphaseFloatStereoEntry, r); }
void SoundLoopsPolyphaseInt16(SoundLoopsResampleParams* r) { RunOne(kSoundLoopsPolyphaseInt16MonoEntry, r); }
void SoundLoopsPolyphaseInt16Stereo(SoundLoopsResampleParams* r) { RunOne(kSoundLoopsPolyphaseInt16StereoEntry, r); }
// The Wide runners pair with the Double entries of the table; the sample type and channel count in
// both names must agree.
void SoundLoopsDotProductWide(SoundLoopsDotProductParams* r) { RunOne(kSoundLoopsDotProductDoubleFloatMonoEntry, r); }
void SoundLoopsDotProductWideStereo(SoundLoopsDotProductParams* r)
{
    RunOne(kSoundLoopsDotProductDoubleFloatStereoEntry, r);
}
void SoundLoopsDotProductWideInt16(SoundLoopsDotProductParams* r)
{
    RunOne(kSoundLoopsDotProductDoubleInt16MonoEntry, r);
}
void SoundLoopsDotProductWideInt16Stereo(SoundLoopsDotProductParams* r)
{
    RunOne(kSoundLoopsDotProductDoubleInt16StereoEntry, r);
}
void SoundLoopsPolyphaseWide(SoundLoopsResampleParams* r) { RunOne(kSoundLoopsPolyphaseDoubleFloatMonoEntry, r); }
void SoundLoopsPolyphaseWideStereo(SoundLoopsResampleParams* r)
{
    RunOne(kSoundLoopsPolyphaseDoubleFloatStereoEntry, r);
}
void SoundLoopsPolyphaseWideInt16(SoundLoopsResampleParams* r) { RunOne(kSoundLoopsPolyphaseDoubleInt16MonoEntry, r); }
void SoundLoopsPolyphaseWideInt16Stereo(SoundLoopsResampleParams* r)
{
    RunOne(kSoundLoopsPolyphaseDoubleInt16StereoEntry, r);
}

bool SoundLoopsCanRunPolyphaseFloat() { return (NoxCpuInfo.featureFlags & kVectorMask) != 0; }
bool SoundLoopsCanRunPolyphaseDouble()
{
    // Two separate tests, because adding the AVX2 bit to the mask would accept either feature
    // alone.
    return (NoxCpuInfo.featureFlags & kVectorMask) != 0 && (NoxCpuInfo.featureFlags & NoxCpuAVX2) != 0;
}

/*
 * Measures peak, sum of squares and clipping per channel, in blocks by vector kernels where the
 * layout allows and sample by sample otherwise. Measure cuts the buffer into groups of frames,
 * hands as many whole groups as fit to a kernel, and merges the kernel's results into the records.
 * MeasureSamples finishes whatever the kernels can't take and writes to the same records, so both
 * paths add up. The records carry over from call to call until Clear.
 */
#include "portable-core/sockets/decorators/CAmplitudeMeterSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

// No kernel call makes more vector steps than this.
constexpr int kMostSteps = 32766;

// The multiple of 8 lets each group split into whole steps of 8 samples when there are 1 to 8
// channels.
bool Measurable(const CSoundTraits& traits, int framesPerGroup)
{
    const int format = traits.GetSampleType();
    const int64_t product = static_cast<int64_t>(traits.GetChannelCount()) * framesPerGroup;
    return (format == 2 || format == 6 || format == 14) && traits.GetChannelCount() >= 1 && product >= 8 &&
           product % 8 == 0;
}

// The bytes are copied out with memcpy because p need not be aligned for the sample type.
float Normalised(const unsigned char* p, int format)
{
    if (format == 6) {
        float x;
        std::memcpy(&x, p, 4);
        return x;
    }
    uint16_t bits;
    std::memcpy(&bits, p, 2);
    if (format == 14)
        bits = static_cast<uint16_t>((bits >> 8) | (bits << 8));
    return static_cast<float>(static_cast<int16_t>(bits)) / 32768.0f;
}

}  // namespace

CAmplitudeMeterSet::CAmplitudeMeterSet(const CSoundTraits& traits, int framesPerGroup)
    : CSoundTraits(traits), mFramesPerGroup(framesPerGroup)
{
    if (!Measurable(traits, framesPerGroup))
        NoxThrowResult(kSocketParameterError);
    // The default member initialisers of Record zero the new array, so no Clear is needed before
    // the first Measure.
    mRecords.reset(new Record[static_cast<size_t>(traits.GetChannelCount())]);
}

CAmplitudeMeterSet::~CAmplitudeMeterSet() = default;

void CAmplitudeMeterSet::Clear()
{
    std::fill(mRecords.get(), mRecords.get() + mChannelCount, Record{});
}

double CAmplitudeMeterSet::GetRms(int channel) const
{
    const Record& r = mRecords[channel];
    return r.mSamples > 0 ? std::sqrt(r.mSumOfSquares / r.mSamples) : 0.0;
}

void CAmplitudeMeterSet::Measure(const CFramePointer& buffer, Int64& count)
{
    if (!buffer.mOpsInterchangeable || !buffer.mData || count <= 0)
        return;
    const int channels = mChannelCount;
    const int format = mSampleType;
    const int64_t bytesPerFrame = static_cast<int64_t>(mSampleType.GetBytesPerSample()) * channels;
    const int g = mFramesPerGroup;
    // Frames per vector step of 8 samples. Stereo gives k = 4, so a group of 64 frames takes 16
    // steps, and 16-bit stereo has a stride of 4 * 4 = 16 bytes.
    const int k = channels < 8 ? 8 / channels : 1;
    const int steps = g / k;
    const int stride = static_cast<int>(k * bytesPerFrame);
    const bool vector = channels <= 8 && steps >= 1;
    // Samples the kernel's last step reads beyond its last frame (3, 5, 6
    // and 7 channels); a last group without that many behind it is measured
    // sample by sample instead, so nothing past the block is read.
    const int overRead = channels <= 8 ? 8 - k * channels : 0;
    // At least one group a call: a group of more steps than one call takes
    // would otherwise measure nothing and never end the loop.
    const int mostGroups = vector ? std::max(1, kMostSteps / steps) : 1;

    const unsigned char* p = static_cast<const unsigned char*>(buffer.mData);
    while (count > 0) {
        Int64 whole = count / g;
        // With 6 channels and groups of 4 frames, overRead is 2. A count of 8 leaves nothing
        // behind the second group, so only one group goes to the kernel and the next round
        // measures the last 4 frames by sample.
        if (whole > 0 && overRead > 0 && (count - whole * g) * channels < overRead)
            --whole;
        if (whole == 0 || !vector) {
            MeasureSamples(p, count);
            count = 0;
            return;
        }
        // At 16 steps a group, one call takes at most 32766 / 16 = 2047 groups; the loop goes
        // round for the rest.
        const int n = static_cast<int>(std::min<Int64>(whole, mostGroups));
        alignas(64) SoundLoopsMeasureParams block{};
        block.mData = p;
        block.mEnd = nullptr;
        block.mChannelCount = channels;
        block.mRowCount = n;
        block.mVectorsPerRow = steps;
        block.mStride = stride;
        // Both the start and the stride must be multiples of 16, or a later step would land on an
        // unaligned address.
        const bool aligned = stride % 16 == 0 && reinterpret_cast<uintptr_t>(p) % 16 == 0;
        if (format == 6)
            aligned ? SoundLoopsMeasureFloatAligned(&block) : SoundLoopsMeasureFloat(&block);
        else if (format == 2)
            aligned ? SoundLoopsMeasureInt16Aligned(&block) : SoundLoopsMeasureInt16(&block);
        else
            aligned ? SoundLoopsMeasureSwappedInt16Aligned(&block) : SoundLoopsMeasureSwappedInt16(&block);
        // mEnd was set to null before the call; if it is still null the kernel is taken to have
        // measured nothing, and all remaining frames go by sample.
        if (!block.mEnd) {
            MeasureSamples(p, count);
            count = 0;
            return;
        }
        const Int64 done = static_cast<Int64>(n) * g;
        for (int c = 0; c < channels; ++c) {
            Record& r = mRecords[c];
            r.mPeak = std::max(r.mPeak, block.mPeak[c]);
            r.mSamples += static_cast<int32_t>(done);
            r.mClipped += block.mClipTotal[c];
            r.mSumOfSquares += block.mSumOfSquares[c];
            // A maximum and not a sum, since this field describes the worst single group.
            r.mLargestGroupClipCount = std::max<int32_t>(r.mLargestGroupClipCount, block.mRowClipMaximum[c]);
        }
        count -= done;
        p = static_cast<const unsigned char*>(block.mEnd);
    }
}

// Starts a new group at data, which holds because Measure only gets here on a group boundary of
// its buffer. A partial group at the end is not continued by the next call.
void CAmplitudeMeterSet::MeasureSamples(const unsigned char* data, Int64 frames)
{
    const int channels = mChannelCount;
    const int format = mSampleType;
    const int bytes = mSampleType.GetBytesPerSample();
    // Running clipped counts of the group under way, per channel.
    int32_t local[16] = {};
    std::unique_ptr<int32_t[]> heap;
    // Only more than 16 channels need the heap; the trailing () zeroes the array as the
    // initialiser does for local.
    if (channels > 16)
        heap.reset(new int32_t[static_cast<size_t>(channels)]());
    int32_t* running = heap ? heap.get() : local;
    int frame = 0;
    for (Int64 f = 0; f < frames; ++f) {
        if (frame == mFramesPerGroup) {
            frame = 0;
            std::fill(running, running + channels, 0);
        }
        for (int c = 0; c < channels; ++c, data += bytes) {
            const float x = Normalised(data, format);
            const float a = std::fabs(x);
            // A 16-bit sample of -32768 becomes exactly -1.0 and counts as clipped, while 32767
            // becomes about 0.99997 and does not.
            const int clipped = a >= 1.0f ? 1 : 0;
            Record& r = mRecords[c];
            running[c] += clipped;
            r.mPeak = std::max(r.mPeak, a);
            r.mSamples += 1;
            r.mClipped += clipped;
            const float square = x * x;
            r.mSumOfSquares += square;
            r.mLargestGroupClipCount = std::max(r.mLargestGroupClipCount, running[c]);
        }
        ++frame;
    }
}

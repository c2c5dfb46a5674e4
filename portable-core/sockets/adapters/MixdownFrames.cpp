/*
 * Averages interleaved frames down to one channel, sharing the work between a vector kernel and
 * plain loops. MixdownFrames maps the format to a kernel type, then for stereo runs a short plain
 * head, the kernel, and a plain tail; other channel counts go through the plain loops entirely.
 * The counter done links the stages: it gives the frames finished so far, and both the read and
 * write offsets are computed from it.
 */
#include "portable-core/sockets/adapters/MixdownFrames.h"

#include <algorithm>
#include <cstdint>

#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

int16_t Swap(int16_t v)
{
    // The unsigned copy makes the right shift bring in zeros instead of copies of the sign bit:
    // 0x80FF becomes 0xFF80.
    const uint16_t u = static_cast<uint16_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

// The mean of a frame's samples: floor((sum + channels / 2) / channels).
int16_t MeanInt16(int32_t sum, int channels)
{
    int32_t q = (sum + channels / 2);
    // Integer division truncates towards zero, so negative values are negated and rounded up to
    // get the floor. For a sum of -5 over 3 channels, q is -5 + 1 = -4, and -((4 + 2) / 3) gives
    // -2, where plain division would give -1.
    q = q >= 0 ? q / channels : -((-q + channels - 1) / channels);
    return static_cast<int16_t>(q);
}

template <bool kSwapped>
void MixInt16(int16_t* out, const int16_t* in, int channels, Int64 frames)
{
    if (!kSwapped && channels == 2) {
        // floor((a + b + 1) / 2); the shift of a negative sum rounds down.
        for (Int64 f = 0; f < frames; ++f)
            out[f] = static_cast<int16_t>((in[2 * f] + in[2 * f + 1] + 1) >> 1);
        return;
    }
    // Swapped samples are brought to native order before they are added, and the mean is swapped
    // back, because carries between bytes would otherwise run the wrong way.
    for (Int64 f = 0; f < frames; ++f, in += channels) {
        int32_t sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += kSwapped ? Swap(in[c]) : in[c];
        const int16_t mean = MeanInt16(sum, channels);
        out[f] = kSwapped ? Swap(mean) : mean;
    }
}

void MixFloat(float* out, const float* in, int channels, Int64 frames)
{
    if (channels == 2) {
        for (Int64 f = 0; f < frames; ++f)
            out[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
        return;
    }
    const float scale = 1.0f / static_cast<float>(channels);
    for (Int64 f = 0; f < frames; ++f, in += channels) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += in[c];
        out[f] = sum * scale;
    }
}

void MixPlain(void* out, const void* in, int32_t kernelType, int channels, Int64 frames)
{
    if (kernelType == kSoundLoopsSampleFloat)
        MixFloat(static_cast<float*>(out), static_cast<const float*>(in), channels, frames);
    else if (kernelType == kSoundLoopsSampleInt16)
        MixInt16<false>(static_cast<int16_t*>(out), static_cast<const int16_t*>(in), channels, frames);
    else
        MixInt16<true>(static_cast<int16_t*>(out), static_cast<const int16_t*>(in), channels, frames);
}

} // namespace

Int64 MixdownFrames(void* destination, const void* source, const CSampleType& format, int channels,
                    const Int64& frames)
{
    int32_t kernelType = 0;
    if (format == 6)
        kernelType = kSoundLoopsSampleFloat;
    else if (format == 2)
        kernelType = kSoundLoopsSampleInt16;
    else if (format == 14)
        kernelType = kSoundLoopsSampleSwappedInt16;
    // A kernelType of 0 means the format matched none of the three, so this test relies on the
    // kernel constants being non-zero. MixPlain depends on it too, as it treats anything but float
    // and native 16-bit as swapped.
    if (kernelType == 0 || channels < 1 || frames <= 0 || !destination || !source)
        return 0;
    const int bytes = format.GetBytesPerSample();

    Int64 done = 0;
    if (channels == 2) {
        // A short head on the plain loop brings the destination to the
        // kernel's 16-byte boundary when the sample size allows it.
        const uintptr_t address = reinterpret_cast<uintptr_t>(destination);
        // For 16-bit samples at an address ending in 6, the head is (16 - 6) / 2 = 5 frames. An
        // address that is not a multiple of the sample size cannot reach the boundary in whole
        // samples, so it gets no head.
        if (address % 16 != 0 && address % static_cast<uintptr_t>(bytes) == 0) {
            const Int64 head = std::min<Int64>(frames, static_cast<Int64>((16 - address % 16) / bytes));
            MixPlain(destination, source, kernelType, 2, head);
            done = head;
        }
        // The kernel takes whole groups of 8 stereo frames; it is handed at
        // most 2^31 frames at a time.
        while (done < frames) {
            // 0x40000000 is 2^30 frames: it fits the record's int32_t count and is a multiple of
            // 8, so a full slice ends on a group boundary.
            const Int64 slice = std::min<Int64>(frames - done, 0x40000000);
            SoundLoopsMixContext record{static_cast<char*>(destination) + done * bytes,
                                        static_cast<const char*>(source) + done * 2 * bytes,
                                        static_cast<int32_t>(slice),
                                        2,
                                        kernelType,
                                        bytes,
                                        0};
            SoundLoopsMixdown(&record);
            const Int64 taken = std::clamp<Int64>(record.mProcessed, 0, slice);
            done += taken;
            // A short count means the kernel has left a remainder or declined the slice. Leaving
            // the loop hands those frames to the plain tail and avoids spinning when nothing was
            // taken; of 1003 frames with 1000 taken, the tail mixes 3.
            if (taken < slice)
                break;
        }
    }
    const Int64 rest = frames - done;
    if (rest > 0)
        MixPlain(static_cast<char*>(destination) + done * bytes,
                 static_cast<const char*>(source) + done * channels * bytes, kernelType, channels, rest);
    return frames;
}

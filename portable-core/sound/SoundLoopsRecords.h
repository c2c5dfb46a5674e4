#pragma once

#include <cstdint>

// The parameter records of the sound sample-loop kernels. A caller fills one,
// hands it to a runner (SoundLoopsRunners.h), and reads back what the kernel
// reports. Layouts are fixed: fields stay in this order.

// The automatic-gain record (table entries 0-287).
struct SoundLoopsContext {
    double mGain[8];             // current gain of channel k, ramped and written back
    double mStep[8];             // per-frame factor (flag bit 1 clear) or increment (set)
    double mThreshold;           // limiter threshold T
    double mKnee;                // limiter slope factor K = 1 / (1 - T)
    double mLimiterConstant;     // C, always 1.0; read by the vector kernels only
    const void* mSource;         // null: in place; else added into the destination
    void* mDestination;          // interleaved frames; null makes every kernel do nothing
    int32_t mFrameCount;
    int32_t mChannelCount;       // 1 to 8
    int32_t mSampleType;         // 1 float, 2 16-bit, 3 byte-swapped 16-bit
    int32_t mProcessed;          // kernels: samples done; the runner: frames done
    int32_t mFlags;              // bit 0 limiter selector, bit 1 additive ramp
    int32_t mReserved;           // 0 before every kernel call
};
using SoundLoopsGainRampParams = SoundLoopsContext;

enum : int32_t {
    kSoundLoopsFlagLimiterSelector = 1,  // set: the soft limiter, in place and mixing alike
    kSoundLoopsFlagAdditive = 2,
};

enum : int32_t {
    kSoundLoopsSampleFloat = 1,
    kSoundLoopsSampleInt16 = 2,
    kSoundLoopsSampleSwappedInt16 = 3,
};

// The channel-layout record (entries 288 deinterleave and 289 interleave).
struct SoundLoopsChannelContext {
    void** mChannels;    // one pointer per channel, advanced past what it gave or took
    void** mBuffer;      // the interleaved pointer, advanced past the frames moved
    int32_t mFrameCount;
    int32_t mChannelCount;
    int32_t mWidth;      // bytes per sample
    int32_t mProcessed;  // set to the frame count
};

// The mixdown and replicate record (entries 290 and 291). Pointers are not
// advanced; the caller moves its own by the processed count.
struct SoundLoopsMixContext {
    void* mDestination;  // on a 16-byte boundary, else nothing is done
    const void* mSource;
    int32_t mFrameCount;
    int32_t mChannelCount;  // must be 2
    int32_t mMode;       // mixdown: 1 float, 2 16-bit, 3 swapped; replicate: >= 0 forward, < 0 backward
    int32_t mWidth;      // replicate: 2 or 4
    int32_t mProcessed;  // frames done, a multiple of 8
};

// The level-measuring record (entries 292-297), on a 16-byte boundary.
struct alignas(16) SoundLoopsMeterContext {
    float mPeak[8];
    float mSumOfSquares[8];
    int16_t mRowClipMaximum[8];
    int16_t mClipTotal[8];
    const void* mData;
    const void* mEnd;     // out: where the next vector would start
    int32_t mChannelCount;
    int32_t mRowCount;
    int32_t mVectorsPerRow;
    int32_t mStride;      // bytes from one vector to the next
};
using SoundLoopsMeasureParams = SoundLoopsMeterContext;

// What the polyphase kernels read of a coefficient table: L rows of T taps,
// row p at mTable + p * T, and the phase step M. The resamplers fill it from
// their TResamplingFilterCoefficients constant.
struct SoundLoopsFilterRows {
    int32_t mPhaseCount;  // L
    int32_t mStep;        // M
    int32_t mTapCount;    // T
    const void* mTable;   // float rows, or double rows for the double entries
};

// The polyphase record (entries 302-305 and 310-313).
struct SoundLoopsResampleParams {
    float* mDestination;           // interleaved output frames
    const void* mSource;           // interleaved float or 16-bit input frames
    const SoundLoopsFilterRows* mCoefficients;
    int32_t mFrameCount;           // output frames
    int32_t mChannelCount;         // 1 or 2; fixed by the entry, not read
    int32_t mPhase;                // phase of the first output frame, 0 <= phase < L
    int32_t mProduced;             // written: output frames produced
};
using SoundLoopsPolyphaseContext = SoundLoopsResampleParams;

// The partial dot-product record (entries 298-301 and 306-309).
struct SoundLoopsDotProductParams {
    float* mResult;                // four partial sums, 16-byte aligned
    const void* mSamples;
    const float* mCoefficients;
    int32_t mCount;                // taps to cover
    int32_t mConsumed;             // written: taps covered
};
using SoundLoopsDotProductContext = SoundLoopsDotProductParams;

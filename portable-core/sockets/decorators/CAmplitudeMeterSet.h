#pragma once

#include <cstdint>
#include <memory>

#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sound/CFramePointer.h"
#include "portable-core/sound/CSoundTraits.h"

// Level statistics of interleaved sound, one record per channel, in 16-bit,
// byte-swapped 16-bit or float samples (formats 2, 14 and 6). Whole groups of
// frames go to the measuring kernels, the rest sample by sample. The records
// only grow until the owner clears them; the traits must not change after
// construction (the records are sized for its channel count).
class CAmplitudeMeterSet : public CSoundTraits {
public:
    struct Record {
        double mSumOfSquares = 0.0;  // of samples normalised to full scale 1.0
        float mPeak = 0.0f;
        int32_t mSamples = 0;
        int32_t mClipped = 0;        // samples at or beyond full scale
        int32_t mLargestGroupClipCount = 0;
    };

    // Throws kSocketParameterError unless the format is 2, 6 or 14, there is
    // at least one channel, and channels x frames per group is a positive
    // multiple of 8.
    CAmplitudeMeterSet(const CSoundTraits& traits, int framesPerGroup);
    ~CAmplitudeMeterSet() override;
    CAmplitudeMeterSet(const CAmplitudeMeterSet&) = delete;
    CAmplitudeMeterSet& operator=(const CAmplitudeMeterSet&) = delete;

    // Measures count frames from the buffer and consumes the count (0 on
    // return). A buffer without plain-memory data is not measured and the
    // count is left.
    void Measure(const CFramePointer& buffer, Int64& count);
    // Every field of every record back to 0.
    void Clear();

    const Record& GetRecord(int channel) const { return mRecords[channel]; }
    // sqrt(sum of squares / samples), 0 without samples.
    double GetRms(int channel) const;
    int GetFramesPerGroup() const { return mFramesPerGroup; }

private:
    void MeasureSamples(const unsigned char* data, Int64 frames);

    std::unique_ptr<Record[]> mRecords;
    int32_t mFramesPerGroup;
};

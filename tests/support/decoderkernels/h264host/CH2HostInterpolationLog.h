#pragma once

#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>
#include <vector>

// A table of interpolation functions that records every block it is given
// and then interpolates it with the host's functions. Recording goes to the
// log made active on the calling thread.
class CH2HostInterpolationLog {
public:
    struct Call {
        bool chroma;
        int index;
        H2PredBlock block;
        int32_t stride;
    };

    // Installs the recording table; calls on this thread go to this log
    // while it exists.
    CH2HostInterpolationLog(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32]);
    ~CH2HostInterpolationLog();
    CH2HostInterpolationLog(const CH2HostInterpolationLog&) = delete;
    CH2HostInterpolationLog& operator=(const CH2HostInterpolationLog&) = delete;

    const std::vector<Call>& Calls() const { return mCalls; }
    void Clear() { mCalls.clear(); }

    // Used by the recording entries.
    static void Record(bool chroma, int index, const H2PredBlock* block, int32_t stride);

private:
    std::vector<Call> mCalls;
    CH2HostInterpolationLog* mPrevious;
};

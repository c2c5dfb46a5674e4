/*
 * Wraps the host's interpolation functions so that each call is first stored in the thread's
 * active log and then forwarded to the host entry of the same index. The entries are plain
 * functions without an object, so they find their log through a thread-local pointer that the
 * constructor sets and the destructor puts back.
 */
#include "tests/support/decoderkernels/h264host/CH2HostInterpolationLog.h"

#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

thread_local CH2HostInterpolationLog* tActive = nullptr;

// The host's own table, the one the recording entries forward to.
struct HostTable {
    H2InterpFunction luma[32];
    H2InterpFunction chroma[32];
    HostTable() { CH2HostInterpolation::Install(luma, chroma); }
};
const HostTable& Host()
{
    // Built once on first use and only read afterwards, so all threads share it.
    static const HostTable table;
    return table;
}

template <int Index>
uint8_t* LumaEntry(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    CH2HostInterpolationLog::Record(false, Index, block, stride);
    // Forwarding by Index keeps the host entry's own check of word against index at work.
    return Host().luma[Index](dst, block, stride);
}

template <int Index>
uint8_t* ChromaEntry(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    CH2HostInterpolationLog::Record(true, Index, block, stride);
    return Host().chroma[Index](dst, block, stride);
}

template <size_t... I>
void FillLuma(H2InterpFunction (&luma)[32], std::index_sequence<I...>)
{
    ((luma[I + 1] = &LumaEntry<int(I + 1)>), ...);
}
template <size_t... I>
void FillChroma(H2InterpFunction (&chroma)[32], std::index_sequence<I...>)
{
    ((chroma[I + 1] = &ChromaEntry<int(I + 1)>), ...);
}

}  // namespace

CH2HostInterpolationLog::CH2HostInterpolationLog(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32])
    : mPrevious(tActive)
{
    std::fill(std::begin(luma), std::end(luma), nullptr);
    std::fill(std::begin(chroma), std::end(chroma), nullptr);
    FillLuma(luma, std::make_index_sequence<31>());
    FillChroma(chroma, std::make_index_sequence<7>());
    tActive = this;
}

// Logs on one thread must end in reverse order of creation, or tActive would be left on the wrong
// one.
CH2HostInterpolationLog::~CH2HostInterpolationLog() { tActive = mPrevious; }

void CH2HostInterpolationLog::Record(bool chroma, int index, const H2PredBlock* block, int32_t stride)
{
    // The block is copied, but not the samples it points to. Without an active log the call is
    // still interpolated, just not stored.
    if (tActive != nullptr)
        tActive->mCalls.push_back({chroma, index, *block, stride});
}

#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/objects/CAppVar.h"

// The live frames of the process per frame type 0 to 10, shared by every
// module through the app-wide variable "sGlobalFrameCounts_apv".
struct CAbstractFrameGlobalCounts {
    static constexpr int kTypeCount = 11;
    std::atomic<uint32_t> mCounts[kTypeCount] = {};

    // The process's record, or null when it could not be made.
    static CAbstractFrameGlobalCounts* Get();
    // Frames of types outside 0 to 10 are not counted; without a record
    // nothing is.
    static void CountFrameMade(const CAbstractFrameType& type);
    static void CountFrameGone(const CAbstractFrameType& type);
};

template <>
void CAppVar<CAbstractFrameGlobalCounts>::DoDestruct(CAppVarDatum& datum);

// The live-frame count of a type; 0 for types outside 0 to 10.
uint32_t GetGlobalFrameCount(const CAbstractFrameType& type);

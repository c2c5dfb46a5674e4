#pragma once

#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/core/CAbstractFrameOpMode.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/imageconversion/CImageMatchRule.h"
#include "portable-core/text/CLogText.h"

// The destination side of a conversion request: whether the destination
// frame is assigned into or constructed, its frame description and, optionally, the store
// that supplies destination frames. A value record.
class CAbstractFrameConversionDest {
public:
    CAbstractFrameConversionDest() = default;
    CAbstractFrameConversionDest(const CAbstractFrameOpMode& operation, const CAbstractFrameSpec& spec,
                                 const CAbstractFrameStorePtr& store);

    bool IsEqual(const CAbstractFrameConversionDest& other) const;
    bool Matches(const CAbstractFrameConversionDest& other, bool abstractMatchesAny, int32_t modeRule,
                 const CImageMatchRule& traitsRule) const;
    void Override(const CAbstractFrameConversionDest& other);
    void FillUnspecified(const CAbstractFrameConversionDest& other);
    NoxHash128State GetHash() const;
    // "Op:<operation>[ Dest:<description>][ DestStore:<store>]".
    void PrintFields(CLogText& text) const;
    void Print(CLogText& text) const;

    CAbstractFrameOpMode mOperation = kFrameOpModeNone;
    CAbstractFrameSpec mSpec;
    CAbstractFrameStorePtr mStore;
};

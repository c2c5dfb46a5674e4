#pragma once

#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/core/CAbstractFrameAliasMode.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/imageconversion/CImageMatchRule.h"
#include "portable-core/text/CLogText.h"

// The source side of a conversion request: how the source may be reached,
// its frame description and, optionally, the store that supplies source frames. A value
// record; copies take references to the store and the frame description's adapter.
class CAbstractFrameConversionSource {
public:
    CAbstractFrameConversionSource() = default;
    CAbstractFrameConversionSource(const CAbstractFrameAliasMode& mode, const CAbstractFrameSpec& spec,
                                   const CAbstractFrameStorePtr& store);

    // Same mode, equal frame description, the same store object.
    bool IsEqual(const CAbstractFrameConversionSource& other) const;
    // The modes under modeRule, the stores when both are set, then the frame descriptions.
    bool Matches(const CAbstractFrameConversionSource& other, bool abstractMatchesAny, int32_t modeRule,
                 const CImageMatchRule& traitsRule) const;
    // Takes what other sets.
    void Override(const CAbstractFrameConversionSource& other);
    // Fills what this leaves open from other.
    void FillUnspecified(const CAbstractFrameConversionSource& other);
    NoxHash128State GetHash() const;
    // "Alias:<mode>[ Source:<description>][ SourceStore:<store>]".
    void PrintFields(CLogText& text) const;
    // "[" PrintFields "]".
    void Print(CLogText& text) const;

    CAbstractFrameAliasMode mAliasMode = kFrameAliasModeNone;
    CAbstractFrameSpec mSpec;
    CAbstractFrameStorePtr mStore;
};

#pragma once

#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionDest.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSource.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/CImageMatchRule.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/NoxRelativeTimeout.h"

// A whole conversion request: source and destination sides, the image
// conversion options and how long aliased frames may be waited for
// (negative: without limit; 0: no wait). The search and the converter's
// caches key on it.
class CAbstractFrameConversion : public CAbstractFrameConversionSource, public CAbstractFrameConversionDest {
public:
    static constexpr NoxRelativeTimeout kDefaultAliasingTimeout = -1;

    CAbstractFrameConversion() = default;
    CAbstractFrameConversion(const CAbstractFrameConversionSource& source, const CAbstractFrameConversionDest& dest,
                             const CImageConversionOptions& options,
                             const NoxRelativeTimeout& aliasingTimeout = kDefaultAliasingTimeout);

    // Both sides equal, options equivalent, the same timeout.
    bool IsEqual(const CAbstractFrameConversion& other) const;
    // Each side under its own mode and traits rules, options equal, the same
    // timeout.
    bool Matches(const CAbstractFrameConversion& other, bool abstractMatchesAny, int32_t sourceModeRule,
                 const CImageMatchRule& sourceTraitsRule, int32_t destModeRule,
                 const CImageMatchRule& destTraitsRule) const;
    void Override(const CAbstractFrameConversion& other);
    void FillUnspecified(const CAbstractFrameConversion& other);
    NoxHash128State GetHash() const;
    // Source " " destination[ " " options][ " AliasingTimeout:" timeout].
    void PrintFields(CLogText& text) const;
    void Print(CLogText& text) const;

    CAbstractFrameConversionSource& GetSource() { return *this; }
    const CAbstractFrameConversionSource& GetSource() const { return *this; }
    CAbstractFrameConversionDest& GetDest() { return *this; }
    const CAbstractFrameConversionDest& GetDest() const { return *this; }

    CImageConversionOptions mOptions;
    NoxRelativeTimeout mAliasingTimeout = kDefaultAliasingTimeout;
};

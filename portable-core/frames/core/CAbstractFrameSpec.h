#pragma once

#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/frames/core/CAbstractFrameMapMode.h"
#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/imageconversion/CImageMatchRule.h"
#include "portable-core/imageconversion/CImageTraits.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

// The description of a frame: its type and subtype, the adapter it lives on,
// how it is to be mapped and, when known, its image traits. A value record;
// a copy adds a reference to the adapter ID. A field is open while it is 0
// (type, subtype, map mode), null (adapter) or the traits flag is clear.
class CAbstractFrameSpec {
public:
    // The mode word: bits 0 to 3 the map mode, bit 4 the has-traits flag.
    static constexpr uint32_t kMapModeMask = 0xF;
    static constexpr uint32_t kHasTraits = 0x10;

    // Type 0, no adapter, map mode 0, subtype 1: the conversions' default.
    CAbstractFrameSpec();
    // Default traits, no traits flag.
    CAbstractFrameSpec(const CAbstractFrameType& type, const CCountedPtr<CAbstractAdapterID>& adapter,
                       const CAbstractFrameMapMode& mode, const CAbstractFrameSubtype& subtype);
    // A copy of the traits, with the traits flag.
    CAbstractFrameSpec(const CAbstractFrameType& type, const CCountedPtr<CAbstractAdapterID>& adapter,
                       const CImageTraits& traits, const CAbstractFrameMapMode& mode,
                       const CAbstractFrameSubtype& subtype);

    // Whether this spec (a request) is met by other (a candidate). With
    // abstractMatchesAny a candidate of type Abstract meets any type.
    bool Matches(const CAbstractFrameSpec& other, bool abstractMatchesAny, const CImageMatchRule& rule) const;
    // Fills the open fields from other; a CPU adapter never goes into a GPU
    // spec, nor a GPU adapter into a CPU spec.
    void FillUnspecified(const CAbstractFrameSpec& other);
    // Takes every field other sets.
    void Override(const CAbstractFrameSpec& other);
    bool IsEqual(const CAbstractFrameSpec& other) const;
    NoxHash128State GetHash() const;
    // "[Type:<name> Subtype:<name>[ AdapterID:...][ Traits:...][ MapMode:<name>]]".
    void Print(CLogText& text) const;
    // ", Field: old -> new" for every field that differs from newer.
    void PrintChanges(CLogText& text, const CAbstractFrameSpec& newer) const;

    CAbstractFrameType GetType() const { return mType; }
    CAbstractFrameSubtype GetSubtype() const { return mSubtype; }
    const CCountedPtr<CAbstractAdapterID>& GetAdapterID() const { return mAdapterID; }
    CAbstractFrameMapMode GetMapMode() const { return static_cast<CAbstractFrameMapMode>(mModeWord & kMapModeMask); }
    uint32_t GetModeWord() const { return mModeWord; }
    bool HasTraits() const { return (mModeWord & kHasTraits) != 0; }
    // Meaningful only with HasTraits; the image-traits defaults otherwise.
    const CImageTraits& GetTraits() const { return mTraits; }

    void SetType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype);
    void SetAdapterID(const CCountedPtr<CAbstractAdapterID>& adapter) { mAdapterID = adapter; }
    void SetMapMode(const CAbstractFrameMapMode& mode);
    void SetTraits(const CImageTraits& traits);

private:
    CImageTraits mTraits;
    CAbstractFrameType mType = kFrameTypeAny;
    CAbstractFrameSubtype mSubtype = kFrameSubtypeDefault;
    CCountedPtr<CAbstractAdapterID> mAdapterID;
    uint32_t mModeWord = 0;
};

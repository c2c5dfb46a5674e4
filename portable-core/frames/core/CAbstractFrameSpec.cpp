/*
 * Describes a frame by type, subtype, adapter, map mode and image traits, where each part may be
 * left unspecified. A zero type, subtype or mode, a null adapter or a cleared kHasTraits flag
 * means "not specified". Matches reads such a gap as a wildcard, FillUnspecified closes gaps from
 * another spec, and Override lets the other spec's given parts win. IsEqual and GetHash instead
 * treat a gap as a value of its own. The map mode and the traits flag share mModeWord, so mode
 * changes go through the mask.
 */
#include "portable-core/frames/core/CAbstractFrameSpec.h"

#include "portable-core/imageconversion/ValueDescriptions.h"

namespace {

// "Null", "CPU" or the adapter's name, for the changes printout.
void AppendAdapterLabel(CLogText& text, const CCountedPtr<CAbstractAdapterID>& adapter)
{
    if (!adapter)
        text.Append("Null");
    else if (adapter->IsCPU())
        text.Append("CPU");
    else
        adapter->AppendName(text);
}

} // namespace

CAbstractFrameSpec::CAbstractFrameSpec() = default;

CAbstractFrameSpec::CAbstractFrameSpec(const CAbstractFrameType& type, const CCountedPtr<CAbstractAdapterID>& adapter,
                                       const CAbstractFrameMapMode& mode, const CAbstractFrameSubtype& subtype)
    : mType(type), mSubtype(subtype), mAdapterID(adapter), mModeWord(static_cast<uint32_t>(mode) & kMapModeMask)
{
}

CAbstractFrameSpec::CAbstractFrameSpec(const CAbstractFrameType& type, const CCountedPtr<CAbstractAdapterID>& adapter,
                                       const CImageTraits& traits, const CAbstractFrameMapMode& mode,
                                       const CAbstractFrameSubtype& subtype)
    : mTraits(traits),
      mType(type),
      mSubtype(subtype),
      mAdapterID(adapter),
      mModeWord((static_cast<uint32_t>(mode) & kMapModeMask) | kHasTraits)
{
}

bool CAbstractFrameSpec::Matches(const CAbstractFrameSpec& other, bool abstractMatchesAny,
                                 const CImageMatchRule& rule) const
{
    // The abstract wildcard works one way: only the other spec's type is tested, so swapping the
    // two specs can change the answer. When either type is unspecified or the wildcard applies,
    // the subtypes are not compared either.
    if (!(abstractMatchesAny && other.mType == kFrameTypeAbstract) && mType != 0 && other.mType != 0) {
        if (mType != other.mType)
            return false;
        if (mSubtype != 0 && other.mSubtype != 0 && mSubtype != other.mSubtype)
            return false;
    }
    // Two adapter objects may stand for the same adapter, so identity is asked of the adapter
    // rather than taken from the pointers.
    if (mAdapterID && other.mAdapterID && !mAdapterID->IsSameAdapter(other.mAdapterID.get()))
        return false;
    const uint32_t mode = mModeWord & kMapModeMask;
    const uint32_t otherMode = other.mModeWord & kMapModeMask;
    if (mode != 0 && otherMode != 0 && mode != otherMode)
        return false;
    if (HasTraits() && other.HasTraits() && !mTraits.Matches(other.mTraits, rule))
        return false;
    return true;
}

void CAbstractFrameSpec::FillUnspecified(const CAbstractFrameSpec& other)
{
    // The subtype travels with its type. A spec that already has a type keeps its subtype even
    // when that is 0.
    if (mType == 0) {
        mType = other.mType;
        mSubtype = other.mSubtype;
    }
    if (!mAdapterID && other.mAdapterID) {
        // This runs after the type was filled, so a type just taken from the other spec counts. A
        // memory buffer spec accepts only a CPU adapter and ignores any other, while a spec whose
        // type is still 0 refuses the CPU adapter.
        const bool cpuSpec =
            mType == kFrameTypeMemoryBuffer || (mType == kFrameTypeKTAV && mSubtype == kFrameSubtypeDefault);
        if (other.mAdapterID->IsCPU() == cpuSpec)
            mAdapterID = other.mAdapterID;
    }
    // The mode bits are known to be zero here, so OR is enough to set them and leaves the traits
    // flag alone.
    if ((mModeWord & kMapModeMask) == 0)
        mModeWord |= other.mModeWord & kMapModeMask;
    if (other.HasTraits()) {
        if (HasTraits())
            mTraits.FillUnspecified(other.mTraits);
        else
            SetTraits(other.mTraits);
    }
}

void CAbstractFrameSpec::Override(const CAbstractFrameSpec& other)
{
    // A given type replaces the pair, so a subtype of 0 in the other spec erases the one held
    // here. Unlike in FillUnspecified, the adapter below is taken without a check against the
    // type.
    if (other.mType != 0) {
        mType = other.mType;
        mSubtype = other.mSubtype;
    }
    if (other.mAdapterID && other.mAdapterID != mAdapterID)
        mAdapterID = other.mAdapterID;
    if ((other.mModeWord & kMapModeMask) != 0)
        SetMapMode(other.GetMapMode());
    if (other.HasTraits()) {
        if (HasTraits())
            mTraits.Override(other.mTraits);
        else
            SetTraits(other.mTraits);
    }
}

bool CAbstractFrameSpec::IsEqual(const CAbstractFrameSpec& other) const
{
    if (this == &other)
        return true;
    if (mType != other.mType || mSubtype != other.mSubtype)
        return false;
    // Comparing the negations tests that both adapters are present or both absent, so the next
    // test never compares one with null.
    if (!mAdapterID != !other.mAdapterID)
        return false;
    if (mAdapterID && !mAdapterID->IsSameAdapter(other.mAdapterID.get()))
        return false;
    if (HasTraits() != other.HasTraits())
        return false;
    if (HasTraits() && !mTraits.IsEqual(other.mTraits))
        return false;
    return (mModeWord & kMapModeMask) == (other.mModeWord & kMapModeMask);
}

NoxHash128State CAbstractFrameSpec::GetHash() const
{
    NoxHash128State state = CAbstractAdapterID::NewHashState();
    HashMixWord(state, static_cast<uint32_t>(mType), 33);
    HashMixWord(state, static_cast<uint32_t>(mSubtype), 33);
    // The whole word goes in, traits flag included, so having traits affects the hash even before
    // their own hash is mixed in. Any field added here must also be compared in IsEqual, or equal
    // specs would hash differently.
    HashMixWord(state, mModeWord, 33);
    if (mAdapterID) {
        const NoxHash128State adapter = mAdapterID->GetHash();
        HashMixWord(state, adapter.accumulator[0], 32);
        HashMixWord(state, adapter.accumulator[1], 32);
        HashMixWord(state, adapter.accumulator[2], 32);
        HashMixWord(state, adapter.accumulator[3], 33);
    }
    if (HasTraits())
        HashMixWord(state, mTraits.GetHash(), 33);
    return state;
}

void CAbstractFrameSpec::Print(CLogText& text) const
{
    text.AppendFormat(64, "[Type:%s Subtype:%s", GetFrameTypeName(mType), GetFrameSubtypeName(mSubtype));
    if (mAdapterID) {
        text.Append(" AdapterID:");
        mAdapterID->Print(text);
    }
    if (HasTraits()) {
        text.Append(" Traits:");
        PrintImageTraits(text, mTraits);
    }
    const CAbstractFrameMapMode mode = GetMapMode();
    // An unspecified mode is left out, as are a missing adapter and missing traits; type and
    // subtype are always printed.
    if (mode != 0)
        text.AppendFormat(64, " MapMode:%s", GetFrameMapModeName(mode));
    text.Append("]");
}

void CAbstractFrameSpec::PrintChanges(CLogText& text, const CAbstractFrameSpec& newer) const
{
    // Each change starts with a comma, so the caller prints its own text first; equal specs add
    // nothing.
    if (mType != newer.mType)
        text.AppendFormat(64, ", Type: %s -> %s", GetFrameTypeName(mType), GetFrameTypeName(newer.mType));
    if (mSubtype != newer.mSubtype)
        text.AppendFormat(64, ", Subtype: %s -> %s", GetFrameSubtypeName(mSubtype), GetFrameSubtypeName(newer.mSubtype));
    if (mAdapterID != newer.mAdapterID) {
        text.Append(", Adapter: ");
        AppendAdapterLabel(text, mAdapterID);
        text.Append(" -> ");
        AppendAdapterLabel(text, newer.mAdapterID);
    }
    // When neither spec has traits, whatever their trait fields hold is not reported.
    if ((HasTraits() || newer.HasTraits()) && !mTraits.IsEqual(newer.mTraits))
        PrintImageTraitsChanges(text, mTraits, newer.mTraits);
    const CAbstractFrameMapMode mode = GetMapMode();
    const CAbstractFrameMapMode newerMode = newer.GetMapMode();
    if (mode != newerMode)
        text.AppendFormat(64, ", MapMode: %s -> %s", GetFrameMapModeName(mode), GetFrameMapModeName(newerMode));
}

void CAbstractFrameSpec::SetType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    mType = type;
    mSubtype = subtype;
}

void CAbstractFrameSpec::SetMapMode(const CAbstractFrameMapMode& mode)
{
    // Only the mode bits are replaced, so the traits flag survives; passing 0 returns the spec to
    // any mode.
    mModeWord = (mModeWord & ~kMapModeMask) | (static_cast<uint32_t>(mode) & kMapModeMask);
}

void CAbstractFrameSpec::SetTraits(const CImageTraits& traits)
{
    mTraits = traits;
    // The flag is what makes the stored traits count in matching, comparing, hashing and printing.
    mModeWord |= kHasTraits;
}

/*
 * Implements the source half of a conversion request as a plain value that can be compared,
 * merged, hashed and printed. IsEqual is exact, while Matches lets a store that is unset on either
 * side pass. Override and FillUnspecified are the two merge directions: in the first the other
 * object wins, in the second this one does. GetHash reads the same three fields that IsEqual
 * compares.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionSource.h"

#include "portable-core/frames/conversion/FrameConversionHash.h"

CAbstractFrameConversionSource::CAbstractFrameConversionSource(const CAbstractFrameAliasMode& mode, const CAbstractFrameSpec& spec,
                                                               const CAbstractFrameStorePtr& store)
    : mAliasMode(mode), mSpec(spec), mStore(store)
{
}

bool CAbstractFrameConversionSource::IsEqual(const CAbstractFrameConversionSource& other) const
{
    return mAliasMode == other.mAliasMode && mSpec.IsEqual(other.mSpec) && mStore == other.mStore;
}

bool CAbstractFrameConversionSource::Matches(const CAbstractFrameConversionSource& other, bool abstractMatchesAny,
                                             int32_t modeRule, const CImageMatchRule& traitsRule) const
{
    // An object matches itself whatever modeRule and traitsRule say.
    if (&other == this)
        return true;
    if (!EvaluateMatchRule(modeRule, mAliasMode, other.mAliasMode, 0))
        return false;
    if (mStore && other.mStore && mStore != other.mStore)
        return false;
    return mSpec.Matches(other.mSpec, abstractMatchesAny, traitsRule);
}

void CAbstractFrameConversionSource::Override(const CAbstractFrameConversionSource& other)
{
    // Mode 0 counts as unset, so it cannot clear a mode already chosen; a null store likewise
    // leaves mStore alone.
    if (other.mAliasMode != 0)
        mAliasMode = other.mAliasMode;
    if (other.mStore && other.mStore != mStore)
        mStore = other.mStore;
    mSpec.Override(other.mSpec);
}

void CAbstractFrameConversionSource::FillUnspecified(const CAbstractFrameConversionSource& other)
{
    if (mAliasMode == 0)
        mAliasMode = other.mAliasMode;
    if (!mStore)
        mStore = other.mStore;
    mSpec.FillUnspecified(other.mSpec);
}

NoxHash128State CAbstractFrameConversionSource::GetHash() const
{
    NoxHash128State state = CAbstractAdapterID::NewHashState();
    HashMixWord(state, static_cast<uint32_t>(mAliasMode), 33);
    CombineFrameConversionHash(state, mSpec.GetHash());
    if (mStore)
        CombineFrameConversionHash(state, mStore->GetHash());
    return state;
}

void CAbstractFrameConversionSource::PrintFields(CLogText& text) const
{
    text.Append("Alias:");
    text.Append(GetFrameAliasModeName(mAliasMode));
    // A description equal to the default one is left out, so a source with nothing set prints only
    // its alias mode.
    if (!mSpec.IsEqual(CAbstractFrameSpec())) {
        text.Append(" Source:");
        mSpec.Print(text);
    }
    if (mStore) {
        text.Append(" SourceStore:");
        mStore->Print(text);
    }
}

void CAbstractFrameConversionSource::Print(CLogText& text) const
{
    text.Append("[");
    PrintFields(text);
    text.Append("]");
}

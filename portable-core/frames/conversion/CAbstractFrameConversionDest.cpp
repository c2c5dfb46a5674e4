#include "portable-core/frames/conversion/CAbstractFrameConversionDest.h"

#include "portable-core/frames/conversion/FrameConversionHash.h"

CAbstractFrameConversionDest::CAbstractFrameConversionDest(const CAbstractFrameOpMode& operation, const CAbstractFrameSpec& spec,
                                                               const CAbstractFrameStorePtr& store)
    : mOperation(operation), mSpec(spec), mStore(store)
{
}

bool CAbstractFrameConversionDest::IsEqual(const CAbstractFrameConversionDest& other) const
{
    return mOperation == other.mOperation && mSpec.IsEqual(other.mSpec) && mStore == other.mStore;
}

bool CAbstractFrameConversionDest::Matches(const CAbstractFrameConversionDest& other, bool abstractMatchesAny,
                                             int32_t modeRule, const CImageMatchRule& traitsRule) const
{
    if (&other == this)
        return true;
    if (!EvaluateMatchRule(modeRule, mOperation, other.mOperation, 0))
        return false;
    if (mStore && other.mStore && mStore != other.mStore)
        return false;
    return mSpec.Matches(other.mSpec, abstractMatchesAny, traitsRule);
}

void CAbstractFrameConversionDest::Override(const CAbstractFrameConversionDest& other)
{
    if (other.mOperation != 0)
        mOperation = other.mOperation;
    if (other.mStore && other.mStore != mStore)
        mStore = other.mStore;
    mSpec.Override(other.mSpec);
}

void CAbstractFrameConversionDest::FillUnspecified(const CAbstractFrameConversionDest& other)
{
    if (mOperation == 0)
        mOperation = other.mOperation;
    if (!mStore)
        mStore = other.mStore;
    mSpec.FillUnspecified(other.mSpec);
}

NoxHash128State CAbstractFrameConversionDest::GetHash() const
{
    NoxHash128State state = CAbstractAdapterID::NewHashState();
    HashMixWord(state, static_cast<uint32_t>(mOperation), 33);
    CombineFrameConversionHash(state, mSpec.GetHash());
    if (mStore)
        CombineFrameConversionHash(state, mStore->GetHash());
    return state;
}

void CAbstractFrameConversionDest::PrintFields(CLogText& text) const
{
    text.Append("Op:");
    text.Append(GetFrameOpModeName(mOperation));
    if (!mSpec.IsEqual(CAbstractFrameSpec())) {
        text.Append(" Dest:");
        mSpec.Print(text);
    }
    if (mStore) {
        text.Append(" DestStore:");
        mStore->Print(text);
    }
}

void CAbstractFrameConversionDest::Print(CLogText& text) const
{
    text.Append("[");
    PrintFields(text);
    text.Append("]");
}

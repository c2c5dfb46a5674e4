/*
 * Treats a conversion as four parts, source, destination, options and aliasing timeout, and
 * applies each operation to them in turn. Comparing, merging, hashing and printing of the first
 * three is mostly handed to the parts themselves, while the timeout is handled here, with 0
 * standing for unspecified when merging. A new field would have to be added to each of these
 * methods.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"

#include "portable-core/frames/conversion/FrameConversionHash.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/imageconversion/ValueDescriptions.h"

CAbstractFrameConversion::CAbstractFrameConversion(const CAbstractFrameConversionSource& source,
                                                   const CAbstractFrameConversionDest& dest,
                                                   const CImageConversionOptions& options,
                                                   const NoxRelativeTimeout& aliasingTimeout)
    : CAbstractFrameConversionSource(source), CAbstractFrameConversionDest(dest), mOptions(options),
      mAliasingTimeout(aliasingTimeout)
{
}

// Options need only be equivalent here, whereas Matches compares them with IsEqual; the timeouts
// must be identical in both.
bool CAbstractFrameConversion::IsEqual(const CAbstractFrameConversion& other) const
{
    return GetSource().IsEqual(other.GetSource()) && GetDest().IsEqual(other.GetDest()) &&
           CImageConversionOptions::IsEquivalent(mOptions, other.mOptions) &&
           mAliasingTimeout == other.mAliasingTimeout;
}

bool CAbstractFrameConversion::Matches(const CAbstractFrameConversion& other, bool abstractMatchesAny,
                                       int32_t sourceModeRule, const CImageMatchRule& sourceTraitsRule,
                                       int32_t destModeRule, const CImageMatchRule& destTraitsRule) const
{
    // A conversion matches itself under any rules, without the parts being compared.
    if (&other == this)
        return true;
    return GetSource().Matches(other.GetSource(), abstractMatchesAny, sourceModeRule, sourceTraitsRule) &&
           GetDest().Matches(other.GetDest(), abstractMatchesAny, destModeRule, destTraitsRule) &&
           CImageConversionOptions::IsEqual(mOptions, other.mOptions) && mAliasingTimeout == other.mAliasingTimeout;
}

void CAbstractFrameConversion::Override(const CAbstractFrameConversion& other)
{
    GetSource().Override(other.GetSource());
    GetDest().Override(other.GetDest());
    mOptions.Override(other.mOptions);
    // A zero in other never clears a value: 5 overridden by 0 stays 5, and 5 overridden by 8
    // becomes 8.
    if (other.mAliasingTimeout != 0)
        mAliasingTimeout = other.mAliasingTimeout;
}

void CAbstractFrameConversion::FillUnspecified(const CAbstractFrameConversion& other)
{
    GetSource().FillUnspecified(other.GetSource());
    GetDest().FillUnspecified(other.GetDest());
    mOptions.FillUnspecified(other.mOptions);
    // The reverse precedence of Override: 5 filled from 8 stays 5, and only 0 becomes 8.
    if (mAliasingTimeout == 0)
        mAliasingTimeout = other.mAliasingTimeout;
}

NoxHash128State CAbstractFrameConversion::GetHash() const
{
    // One state is carried through all the steps, so their order is part of the result.
    NoxHash128State state = CAbstractAdapterID::NewHashState();
    CombineFrameConversionHash(state, GetSource().GetHash());
    CombineFrameConversionHash(state, GetDest().GetHash());
    HashMixWord(state, mOptions.GetHash(), 33);
    HashBytes(state, &mAliasingTimeout, sizeof(mAliasingTimeout));
    return state;
}

void CAbstractFrameConversion::PrintFields(CLogText& text) const
{
    GetSource().PrintFields(text);
    text.Append(" ");
    GetDest().PrintFields(text);
    // Options that ask for nothing are left out together with their leading space, as is a zero
    // timeout below.
    if (!CImageConversionOptions::IsNoOp(mOptions, nullptr)) {
        text.Append(" ");
        PrintImageConversionOptions(text, mOptions);
    }
    if (mAliasingTimeout != 0) {
        text.Append(" AliasingTimeout:");
        AppendRelativeTimeout(text, mAliasingTimeout);
    }
}

void CAbstractFrameConversion::Print(CLogText& text) const
{
    text.Append("[");
    PrintFields(text);
    text.Append("]");
}

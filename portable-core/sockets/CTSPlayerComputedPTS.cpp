#include "portable-core/sockets/CTSPlayerComputedPTS.h"

CTSPlayerComputedPTS::CTSPlayerComputedPTS(int64_t pts, int64_t scale) : mComputed(pts), mAdjusted(pts), mScale(scale)
{
}

void CTSPlayerComputedPTS::Print(CLogText& text)
{
    text.Append("[");
    PrintFields(text, 1);
    text.Append("]");
}

int64_t CTSPlayerComputedPTS::GetComputed()
{
    return mComputed;
}

void CTSPlayerComputedPTS::SetComputedAndAdjusted(int64_t value)
{
    mComputed = value;
    mAdjusted = value;
}

int64_t CTSPlayerComputedPTS::GetAdjusted()
{
    return mAdjusted;
}

void CTSPlayerComputedPTS::SetAdjusted(int64_t value)
{
    mAdjusted = value;
}

void CTSPlayerComputedPTS::SetFinal()
{
    mFinal = true;
}

bool CTSPlayerComputedPTS::IsFinal()
{
    return mFinal;
}

bool CTSPlayerComputedPTS::Offset(int64_t delta)
{
    if (mComputed >= 0 && mComputed + delta < 0)
        return false;
    if (mAdjusted >= 0 && mAdjusted + delta < 0)
        return false;
    if (delta != 0) {
        mSynthesised = true;
        if (mComputed >= 0)
            mComputed += delta;
        if (mAdjusted >= 0)
            mAdjusted += delta;
    }
    return true;
}

void CTSPlayerComputedPTS::PrintFields(CLogText& text, int /*detail*/)
{
    text.AppendFormat(96, "Comp:%lld Adj:%lld Scale:%lld", static_cast<long long>(mComputed),
                      static_cast<long long>(mAdjusted), static_cast<long long>(mScale));
    if (mFinal)
        text.Append(" Fin");
    if (mSynthesised)
        text.Append(" Synth");
}

bool IsComputedPTSTag(const CCountedPtr<CBitstreamTag>& tag)
{
    return dynamic_cast<CTSPlayerComputedPTS*>(tag.get()) != nullptr;
}

#include "portable-core/sockets/CBitstreamTagPTS.h"

namespace {

constexpr int64_t kPTSScale = 90000;

} // namespace

CBitstreamTagPTS::CBitstreamTagPTS(int64_t pts) : CTSPlayerComputedPTS(pts, kPTSScale), mPTS(pts) {}

CBitstreamTagPTS::CBitstreamTagPTS(const CBitstreamTagPTS& other) = default;

void CBitstreamTagPTS::Print(CLogText& text)
{
    text.Append("[");
    PrintPTSFields(text, 1);
    text.Append("]");
}

bool CBitstreamTagPTS::Offset(int64_t delta)
{
    if ((mPTS >= 0 && mPTS + delta < 0) || (mDTS >= 0 && mDTS + delta < 0))
        return false;
    if (!CTSPlayerComputedPTS::Offset(delta))
        return false;
    if (delta != 0) {
        if (mPTS >= 0)
            mPTS += delta;
        if (mDTS >= 0)
            mDTS += delta;
    }
    return true;
}

int64_t CBitstreamTagPTS::GetPTS()
{
    return mPTS;
}

int64_t CBitstreamTagPTS::GetDTS()
{
    return mDTS;
}

int64_t CBitstreamTagPTS::GetQTS()
{
    return mQTS;
}

int32_t CBitstreamTagPTS::GetSeed()
{
    return mSeed;
}

int64_t CBitstreamTagPTS::GetPosition()
{
    return mPosition;
}

void CBitstreamTagPTS::SetPTS(int64_t value)
{
    mPTS = value;
    SetComputedAndAdjusted(value);
    SetAdjusted(value);
}

void CBitstreamTagPTS::SetDTS(int64_t value)
{
    mDTS = value;
}

void CBitstreamTagPTS::SetPosition(int64_t value)
{
    mPosition = value;
}

void CBitstreamTagPTS::PrintPTSFields(CLogText& text, int detail)
{
    text.AppendFormat(64, "PTS:%lld DTS:%lld ", static_cast<long long>(mPTS), static_cast<long long>(mDTS));
    PrintFields(text, detail);
    text.AppendFormat(96, " Pos:%lld QTS:%lld Seed:%d", static_cast<long long>(mPosition), static_cast<long long>(mQTS),
                      mSeed);
}

bool IsPTSTag(const CCountedPtr<CBitstreamTag>& tag)
{
    return dynamic_cast<CBitstreamTagPTS*>(tag.get()) != nullptr;
}

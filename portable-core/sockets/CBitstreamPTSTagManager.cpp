#include "portable-core/sockets/CBitstreamPTSTagManager.h"

#include "portable-core/sockets/CBitstreamTagPTS.h"

namespace {

CBitstreamTagPTS* AsPTSTag(const CCountedPtr<CBitstreamTag>& tag)
{
    return dynamic_cast<CBitstreamTagPTS*>(tag.get());
}

MediaTime TicksTime(int64_t ticks)
{
    MediaTime time(ticks, 0.0);
    NormalizeMediaTime(time);
    return time;
}

} // namespace

CBitstreamPTSTagManager::CBitstreamPTSTagManager(int32_t kind, const CCountedObjectPtr& reference)
    : CBitstreamTagManager(reference), mKind(kind)
{
}

int32_t CBitstreamPTSTagManager::GetKind()
{
    return mKind;
}

bool CBitstreamPTSTagManager::IsSynthesisedFinal(const CCountedPtr<CBitstreamTag>& tag)
{
    CBitstreamTagPTS* pts = AsPTSTag(tag);
    return pts && pts->IsSynthesised() && pts->IsFinal();
}

MediaSampleTiming CBitstreamPTSTagManager::GetSampleTiming(const CCountedPtr<CBitstreamTag>& tag,
                                                           const MediaTime* duration)
{
    MediaSampleTiming timing;
    CBitstreamTagPTS* pts = AsPTSTag(tag);
    if (!pts) {
        timing.sample = {MediaTime::Invalid(), MediaTime::Invalid()};
        timing.presentation = timing.sample;
        timing.dts = MediaTime::Invalid();
        timing.qts = MediaTime::Invalid();
        return timing;
    }
    const MediaTime begin = TicksTime(pts->GetPTS());
    MediaTime end = begin;
    if (duration && pts->GetPTS() >= 0)
        AddMediaTime(end, *duration);
    timing.sample = {begin, end};
    timing.presentation = {begin, end};
    timing.dts = TicksTime(pts->GetDTS());
    timing.qts = TicksTime(pts->GetQTS());
    return timing;
}

MediaTime CBitstreamPTSTagManager::GetPresentationTime(const CCountedPtr<CBitstreamTag>& tag)
{
    CBitstreamTagPTS* pts = AsPTSTag(tag);
    return pts ? TicksTime(pts->GetPTS()) : MediaTime::Invalid();
}

CCountedPtr<CBitstreamTag> CBitstreamPTSTagManager::RetimeTag(const CCountedPtr<CBitstreamTag>& tag,
                                                              const int64_t& newPTS)
{
    CBitstreamTagPTS* pts = AsPTSTag(tag);
    if (!pts)
        return nullptr;
    CCountedPtr<CBitstreamTagPTS> copy(new CBitstreamTagPTS(*pts));
    if (newPTS >= 0 && !copy->Offset(newPTS - copy->GetPTS()))
        return nullptr;
    return copy;
}

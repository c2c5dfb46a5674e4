#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CBitstreamTag.h"
#include "portable-core/time/MediaSampleTiming.h"
#include "portable-core/time/MediaTime.h"

// Interprets tags of one kind for a consumer that works in media time.
class CBitstreamTagManager : public virtual CCountedObject {
public:
    // The manager keeps one reference to reference (may be null) until it goes.
    explicit CBitstreamTagManager(const CCountedObjectPtr& reference = nullptr);
    ~CBitstreamTagManager() override;

    virtual int32_t GetKind() = 0;
    // The base answers false.
    virtual bool IsSynthesisedFinal(const CCountedPtr<CBitstreamTag>& tag);
    virtual MediaSampleTiming GetSampleTiming(const CCountedPtr<CBitstreamTag>& tag, const MediaTime* duration) = 0;
    virtual MediaTime GetPresentationTime(const CCountedPtr<CBitstreamTag>& tag) = 0;
    // The base does nothing.
    virtual void NotifyTag(const CCountedPtr<CBitstreamTag>& tag);
    virtual CCountedPtr<CBitstreamTag> RetimeTag(const CCountedPtr<CBitstreamTag>& tag, const int64_t& newPTS) = 0;

private:
    CCountedObjectPtr mReference;
};

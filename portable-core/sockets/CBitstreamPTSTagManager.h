#pragma once

#include <cstdint>

#include "portable-core/sockets/CBitstreamTagManager.h"

// The tag manager for presentation-time tags. A null tag, or one that is not
// a CBitstreamTagPTS, gets each operation's "none" answer.
class CBitstreamPTSTagManager : public CBitstreamTagManager {
public:
    explicit CBitstreamPTSTagManager(int32_t kind, const CCountedObjectPtr& reference = nullptr);

    int32_t GetKind() override;
    // Synthesised and final; none: false.
    bool IsSynthesisedFinal(const CCountedPtr<CBitstreamTag>& tag) override;
    // Sample and presentation intervals [PTS, PTS + duration] (just PTS
    // without a duration or a PTS), DTS and QTS; none: every time {-1, 0}.
    MediaSampleTiming GetSampleTiming(const CCountedPtr<CBitstreamTag>& tag, const MediaTime* duration) override;
    // {PTS, 0}; none: {-1, 0}.
    MediaTime GetPresentationTime(const CCountedPtr<CBitstreamTag>& tag) override;
    // A copy shifted to newPTS (unshifted when newPTS is negative); null when
    // the shift would make a stamp negative, and for none.
    CCountedPtr<CBitstreamTag> RetimeTag(const CCountedPtr<CBitstreamTag>& tag, const int64_t& newPTS) override;

private:
    int32_t mKind;
};

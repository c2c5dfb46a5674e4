#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CBitstreamTag.h"

// A tag with a computed and an adjusted time stamp (negative = unset) in a
// time scale, a final flag and a synthesised flag (set once the stamps were
// shifted).
class CTSPlayerComputedPTS : public CBitstreamTag {
public:
    // Both stamps pts, neither flag set.
    CTSPlayerComputedPTS(int64_t pts, int64_t scale);

    // "[" PrintFields(text, 1) "]".
    void Print(CLogText& text) override;

    virtual int64_t GetComputed();
    // Sets both stamps.
    virtual void SetComputedAndAdjusted(int64_t value);
    virtual int64_t GetAdjusted();
    virtual void SetAdjusted(int64_t value);
    virtual void SetFinal();
    virtual bool IsFinal();
    // Shifts the set stamps by delta ticks; false, changing nothing, when a
    // set stamp would turn negative. A non-zero shift marks the stamps
    // synthesised.
    virtual bool Offset(int64_t delta);
    // "Comp:<n> Adj:<n> Scale:<n>" then " Fin" and " Synth" when set.
    virtual void PrintFields(CLogText& text, int detail);

    void SetSynthesised(bool synthesised) { mSynthesised = synthesised; }
    bool IsSynthesised() const { return mSynthesised; }
    int64_t GetScale() const { return mScale; }

private:
    int64_t mComputed;
    int64_t mAdjusted;
    int64_t mScale;
    bool mFinal = false;
    bool mSynthesised = false;
};

// Whether the tag is a CTSPlayerComputedPTS; false for null.
bool IsComputedPTSTag(const CCountedPtr<CBitstreamTag>& tag);

#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CTSPlayerComputedPTS.h"

// The presentation-time tag: PTS, DTS and queue time stamp (-1 = unset) in
// 90 kHz ticks, a position and a seed, over the computed stamps of the base.
class CBitstreamTagPTS : public CTSPlayerComputedPTS {
public:
    // Scale 90000, computed = adjusted = PTS = pts, position 0, DTS and QTS
    // unset, seed 0.
    explicit CBitstreamTagPTS(int64_t pts);
    // Copies every field.
    CBitstreamTagPTS(const CBitstreamTagPTS& other);

    // "[" PrintPTSFields(text, 1) "]".
    void Print(CLogText& text) override;
    // Also shifts PTS and DTS when set; QTS and the position never move.
    // False, changing nothing, when a set stamp would turn negative.
    bool Offset(int64_t delta) override;

    virtual int64_t GetPTS();
    virtual int64_t GetDTS();
    virtual int64_t GetQTS();
    virtual int32_t GetSeed();
    virtual int64_t GetPosition();
    // Sets the PTS, then both computed stamps through the virtual setters.
    virtual void SetPTS(int64_t value);
    virtual void SetDTS(int64_t value);
    virtual void SetPosition(int64_t value);
    // "PTS:<n> DTS:<n> " the base's fields " Pos:<n> QTS:<n> Seed:<n>".
    virtual void PrintPTSFields(CLogText& text, int detail);

private:
    int64_t mPTS;
    int64_t mPosition = 0;
    int64_t mDTS = -1;
    int64_t mQTS = -1;
    int32_t mSeed = 0;
};

// Whether the tag is a CBitstreamTagPTS; false for null.
bool IsPTSTag(const CCountedPtr<CBitstreamTag>& tag);

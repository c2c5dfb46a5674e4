/*
 * Checks the bitstream tags and the manager that reads timing from them. A stamp of -1 means
 * unset; Offset shifts the stamps that are set, or refuses as a whole if one would fall below 0,
 * and a shift that changes something marks the tag as synthesised. The manager turns a PTS tag
 * into media times and makes retimed copies, and answers -1, false or null for other tags. Printed
 * and MakePTS are the helpers the tests share.
 */
#include "portable-core/sockets/CBitstreamTag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "portable-core/sockets/CBitstreamPTSTagManager.h"
#include "portable-core/sockets/CBitstreamTagEvent.h"
#include "portable-core/sockets/CBitstreamTagPTS.h"
#include "portable-core/sockets/CTSPlayerComputedPTS.h"

namespace {

using TagPtr = CCountedPtr<CBitstreamTag>;

std::string Printed(CBitstreamTag& tag)
{
    CLogText text;
    tag.Print(text);
    // The std::string return type gives the caller its own copy, as text ends with this function.
    return text.GetText();
}

CCountedPtr<CBitstreamTagPTS> MakePTS(int64_t pts, int64_t dts = -1)
{
    CCountedPtr<CBitstreamTagPTS> tag(new CBitstreamTagPTS(pts));
    tag->SetDTS(dts);
    return tag;
}

TEST(CBitstreamTag, BasePrintsItsRunTimeTypeAndAnswersZeros)
{
    const TagPtr tag(new CBitstreamTag);
    // The address differs from run to run, so the expected text is built here with the same %p.
    // With glibc, %p writes its own 0x, and the text then has the prefix twice.
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<const void*>(tag.get()));
    // 13CBitstreamTag is the mangled type name: the length of the name, 13 characters, and then
    // the name.
    EXPECT_EQ(Printed(*tag), "[Tag:13CBitstreamTag@0x" + std::string(address) + "]");
    EXPECT_EQ(tag->TagQuery(), 0);
    // An arbitrary value that must survive: the base answers 0 units and leaves the key untouched.
    int32_t key = 5;
    EXPECT_EQ(tag->GetBalanceUnits(&key), 0);
    EXPECT_EQ(key, 5);
}

TEST(CBitstreamTag, TypeTests)
{
    const TagPtr base(new CBitstreamTag);
    const TagPtr computed(new CTSPlayerComputedPTS(5, 1000));
    const TagPtr pts(new CBitstreamTagPTS(5));
    EXPECT_FALSE(IsComputedPTSTag(nullptr));
    EXPECT_FALSE(IsPTSTag(nullptr));
    EXPECT_FALSE(IsComputedPTSTag(base));
    EXPECT_TRUE(IsComputedPTSTag(computed));
    EXPECT_FALSE(IsPTSTag(computed));
    // A PTS tag passes both tests while a computed tag passes just one, so code that needs the PTS
    // itself must ask IsPTSTag.
    EXPECT_TRUE(IsComputedPTSTag(pts));
    EXPECT_TRUE(IsPTSTag(pts));
}

TEST(CBitstreamTag, OffsetNeverMakesASetStampNegative)
{
    // In the first row 50 - 60 = -10, so the shift is refused and the PTS stays at 100 although 40
    // would have been valid. Reaching exactly 0 is allowed. The value -1 is never shifted, yet a
    // non-zero shift of a tag with no stamps set still succeeds and marks it as synthesised.
    const struct {
        const char* name;
        int64_t pts, dts, delta;
        bool ok;
        int64_t wantPTS, wantDTS;
        bool synthesised;
    } cases[] = {
        {"DTS would turn negative", 100, 50, -60, false, 100, 50, false},
        {"both reach 0 at most", 100, 50, -50, true, 50, 0, true},
        {"a zero shift changes nothing", 100, 50, 0, true, 100, 50, false},
        {"forward", 100, -1, 900, true, 1000, -1, true},
        {"unset stamps stay unset", -1, -1, 1000, true, -1, -1, true},
        {"unset stamps never block a shift back", -1, -1, -1000, true, -1, -1, true},
        {"a set DTS still does", -1, 10, -20, false, -1, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CCountedPtr<CBitstreamTagPTS> tag = MakePTS(c.pts, c.dts);
        EXPECT_EQ(tag->Offset(c.delta), c.ok);
        EXPECT_EQ(tag->GetPTS(), c.wantPTS);
        EXPECT_EQ(tag->GetDTS(), c.wantDTS);
        // The computed and adjusted stamps follow the PTS, including when the shift is refused.
        EXPECT_EQ(tag->GetComputed(), c.wantPTS);
        EXPECT_EQ(tag->GetAdjusted(), c.wantPTS);
        EXPECT_EQ(tag->IsSynthesised(), c.synthesised);
        // Offset leaves the QTS and the position alone.
        EXPECT_EQ(tag->GetQTS(), -1);
        EXPECT_EQ(tag->GetPosition(), 0);
    }
}

TEST(CBitstreamTag, ComputedStampsShiftOnTheirOwn)
{
    CCountedPtr<CTSPlayerComputedPTS> tag(new CTSPlayerComputedPTS(40, 1000));
    // Gives the two stamps different values: a shift of -20 would take computed to a valid 20 but
    // adjusted to -10, so neither may move. The shift of -10 then gives 30 and 0.
    tag->SetAdjusted(10);
    EXPECT_FALSE(tag->Offset(-20));  // the adjusted stamp would turn negative
    EXPECT_EQ(tag->GetComputed(), 40);
    EXPECT_TRUE(tag->Offset(-10));
    EXPECT_EQ(tag->GetComputed(), 30);
    EXPECT_EQ(tag->GetAdjusted(), 0);
    EXPECT_EQ(Printed(*tag), "[Comp:30 Adj:0 Scale:1000 Synth]");
}

TEST(CBitstreamTag, PTSTagPrintsEveryField)
{
    const CCountedPtr<CBitstreamTagPTS> fresh = MakePTS(100);
    // Fin and Synth are printed only when set, so a fresh tag shows neither; below they appear
    // between Scale and Pos.
    EXPECT_EQ(Printed(*fresh), "[PTS:100 DTS:-1 Comp:100 Adj:100 Scale:90000 Pos:0 QTS:-1 Seed:0]");
    const CCountedPtr<CBitstreamTagPTS> tag = MakePTS(100, 40);
    tag->SetPosition(4096);
    tag->SetFinal();
    // Moves the PTS to 110 and the DTS to 50, while the position stays at 4096.
    tag->Offset(10);
    EXPECT_EQ(Printed(*tag), "[PTS:110 DTS:50 Comp:110 Adj:110 Scale:90000 Fin Synth Pos:4096 QTS:-1 Seed:0]");
}

// Counts the setter calls SetPTS makes through the virtual table.
class CCountingPTSTag : public CBitstreamTagPTS {
public:
    // While the base constructor runs, virtual calls do not reach the overrides below, so setter
    // calls made there are not counted.
    CCountingPTSTag() : CBitstreamTagPTS(0) {}
    void SetComputedAndAdjusted(int64_t value) override
    {
        ++mBoth;
        // Passing the call on to the base keeps the stamps correct, so the test can check values
        // and counts together.
        CBitstreamTagPTS::SetComputedAndAdjusted(value);
    }
    void SetAdjusted(int64_t value) override
    {
        ++mAdjusted;
        CBitstreamTagPTS::SetAdjusted(value);
    }
    int mBoth = 0;
    int mAdjusted = 0;
};

TEST(CBitstreamTag, SetPTSGoesThroughTheVirtualSetters)
{
    const CCountedPtr<CCountingPTSTag> tag(new CCountingPTSTag);
    tag->SetPTS(777);
    EXPECT_EQ(tag->GetPTS(), 777);
    EXPECT_EQ(tag->GetComputed(), 777);
    EXPECT_EQ(tag->GetAdjusted(), 777);
    // A SetPTS that wrote the fields directly would leave both counts at 0, and derived tags would
    // miss the change.
    EXPECT_EQ(tag->mBoth, 1);
    EXPECT_EQ(tag->mAdjusted, 1);
}

TEST(CBitstreamTag, EventNames)
{
    EXPECT_STREQ(GetBitstreamTagEventName(kBitstreamTagEventNone), "None");
    EXPECT_STREQ(GetBitstreamTagEventName(kBitstreamTagEventDisplayOrderSet), "DisplayOrderSet");
    EXPECT_STREQ(GetBitstreamTagEventName(kBitstreamTagEventForwarderAccepted), "ForwarderAccepted");
    EXPECT_STREQ(GetBitstreamTagEventName(static_cast<CBitstreamTagEvent>(20)), "<Unknown>");
    // A negative value is tried as well because a check of the upper bound alone would let it
    // through.
    EXPECT_STREQ(GetBitstreamTagEventName(static_cast<CBitstreamTagEvent>(-1)), "<Unknown>");
}

void ExpectTime(const MediaTime& time, int64_t whole)
{
    EXPECT_EQ(time.whole, whole);
    // An exact comparison is right here, as the stamps are whole numbers and no rounding is
    // expected.
    EXPECT_EQ(time.fraction, 0.0);
}

TEST(CBitstreamPTSTagManager, AnswersForPTSTagsAndNoneForOthers)
{
    const CCountedObjectPtr reference(new CCountedObject);
    const CCountedPtr<CBitstreamPTSTagManager> manager(new CBitstreamPTSTagManager(3, reference));
    // One reference is held by this test and one by the manager.
    EXPECT_EQ(reference->GetRefCount(), 2);
    EXPECT_EQ(manager->GetKind(), 3);

    const CCountedPtr<CBitstreamTagPTS> tag = MakePTS(1000, 900);
    const MediaTime duration(10);
    const MediaSampleTiming timing = manager->GetSampleTiming(tag, &duration);
    ExpectTime(timing.sample.begin, 1000);
    ExpectTime(timing.sample.end, 1010);
    ExpectTime(timing.presentation.begin, 1000);
    ExpectTime(timing.presentation.end, 1010);
    ExpectTime(timing.dts, 900);
    ExpectTime(timing.qts, -1);
    // Without a duration the end equals the begin.
    ExpectTime(manager->GetSampleTiming(tag, nullptr).sample.end, 1000);
    // An unset PTS has no end either: the duration must not be added, which would give -1 + 10 =
    // 9.
    ExpectTime(manager->GetSampleTiming(MakePTS(-1), &duration).sample.end, -1);
    ExpectTime(manager->GetPresentationTime(tag), 1000);

    // A null tag and a computed tag without a PTS must be treated alike in each query.
    for (const TagPtr& none : {TagPtr(), TagPtr(new CTSPlayerComputedPTS(5, 90000))}) {
        const MediaSampleTiming noTiming = manager->GetSampleTiming(none, &duration);
        for (const MediaTime* time : {&noTiming.sample.begin, &noTiming.sample.end, &noTiming.presentation.begin,
                                      &noTiming.presentation.end, &noTiming.dts, &noTiming.qts})
            ExpectTime(*time, -1);
        ExpectTime(manager->GetPresentationTime(none), -1);
        EXPECT_FALSE(manager->IsSynthesisedFinal(none));
        EXPECT_FALSE(manager->RetimeTag(none, 5));
    }

    // The answer needs both marks: SetFinal alone is not enough, and Offset(1) then adds the
    // synthesised one.
    EXPECT_FALSE(manager->IsSynthesisedFinal(tag));
    tag->SetFinal();
    EXPECT_FALSE(manager->IsSynthesisedFinal(tag));
    tag->Offset(1);
    EXPECT_TRUE(manager->IsSynthesisedFinal(tag));
    manager->NotifyTag(tag);
}

TEST(CBitstreamPTSTagManager, RetimeAnswersAShiftedCopy)
{
    CBitstreamPTSTagManager manager(1);
    const CCountedPtr<CBitstreamTagPTS> tag = MakePTS(1000);
    // The second argument is the new PTS, not a distance: the copy is shifted by 400 - 1000 =
    // -600, and the source tag stays as it was.
    const TagPtr retimed = manager.RetimeTag(tag, 400);
    ASSERT_TRUE(IsPTSTag(retimed));
    auto* copy = dynamic_cast<CBitstreamTagPTS*>(retimed.get());
    EXPECT_EQ(copy->GetPTS(), 400);
    EXPECT_EQ(copy->GetComputed(), 400);
    EXPECT_TRUE(copy->IsSynthesised());
    EXPECT_EQ(tag->GetPTS(), 1000);
    EXPECT_FALSE(tag->IsSynthesised());

    // A negative target means no shift: the result is still a separate copy, with its PTS left at
    // 1000.
    const TagPtr unshifted = manager.RetimeTag(tag, -5);
    ASSERT_TRUE(unshifted);
    EXPECT_NE(unshifted.get(), tag.get());
    EXPECT_EQ(dynamic_cast<CBitstreamTagPTS*>(unshifted.get())->GetPTS(), 1000);

    // The shift would be 0 - 1000 = -1000, taking the DTS from 50 to -950, so there is no copy at
    // all.
    EXPECT_FALSE(manager.RetimeTag(MakePTS(1000, 50), 0));  // the DTS would turn negative
}

}  // namespace

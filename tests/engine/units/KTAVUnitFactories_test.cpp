/*
 * Exercises how the manager creates and finds sources, sinks, filters and video encoders, and how
 * platform constructors take precedence over portable ones. A typical test registers a constructor
 * for a type number, asks the manager for that number, then checks the result code, the out
 * reference, the owner's children and the manager's list of units. The failure tests pin down who
 * still holds a unit that was built but could not be readied. The lookup tests depend on creation
 * order, since the earliest match is the one returned.
 */
#include "engine/manager/KTAVManager.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVUnitFactories.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tier = KTAVUnitTypeRegistry::Tier;

KTAVManager* Manager()
{
    return KTAVManager::GetInstance();
}

// The name is captured by copy because callers pass a temporary string that is gone by the time
// the constructor runs.
KTAVUnitTypeRegistry::SourceConstructor AVSource(const std::string& name)
{
    return [name](KTAVSourceCreationDescriptor descriptor) {
        return std::make_shared<KTAVTestPullSource>(name, descriptor, 2, true, true);
    };
}

// A sink whose Init fails.
KTAVUnitTypeRegistry::SinkConstructor FailingSink()
{
    return [](const KTAVSinkCreationDescriptor& descriptor) {
        auto sink = std::make_shared<KTAVRecordingTestSink>(descriptor);
        // Construction itself succeeds; the planted result only shows when the sink is
        // initialised, so the factory already has a live unit to deal with.
        sink->SetInitResult(KTAVResult::ErrCouldNotOpenFile);
        return sink;
    };
}

// The encoder type is fixed at registration, while the descriptor and flag arrive with each
// creation call.
KTAVUnitTypeRegistry::VideoEncoderConstructor Encoder(int32_t encoderType)
{
    return [encoderType](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
        return std::make_shared<KTAVTestVideoEncoder>(descriptor, encoderType, flag);
    };
}

bool HasChild(const KTAVUnitPtr& owner, const KTAVUnitPtr& child)
{
    // The list is held in a local so that begin and end come from the same container. Units are
    // compared by pointer, so an equal-looking unit does not count as the child.
    auto children = owner->GetChildUnits();
    return std::find(children.begin(), children.end(), child) != children.end();
}

// Gives each test an initialised owner unit. The base fixture is set up before the owner and torn
// down after it, so the owner and its children never outlive the manager state they were made
// under.
class KTAVUnitFactoryTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against an
        // uninitialised owner.
        ASSERT_TRUE(mOwner->Init().Succeeded());
    }
    void TearDown() override
    {
        // Also runs after a test that has already called Deinit on the owner, so a second Deinit
        // must be harmless.
        mOwner->Deinit();
        KTAVManagerUnitsTest::TearDown();
    }

    std::shared_ptr<KTAVTestUnit> mOwner = std::make_shared<KTAVTestUnit>("Pipeline", 0, 0);
};

} // namespace

// One creation request that must be refused. The name becomes part of the GoogleTest test name, so
// it has to be unique and made of letters, digits or underscores.
struct UnknownTypeCase {
    const char* name;
    char kind; // 'o' source, 'i' sink, 'f' filter, 'e' encoder
    int32_t type;
    int32_t expected;
};

class KTAVUnknownTypeTest : public KTAVManagerUnitsTest, public ::testing::WithParamInterface<UnknownTypeCase> {};

TEST_P(KTAVUnknownTypeTest, MakesNoUnitAndLeavesTheOutReference)
{
    const UnknownTypeCase& c = GetParam();
    // Even a registered portable class does not make a video encoder
    // through the filter factory.
    auto encoderAsFilter = KTAVScopedUnitType::RecordingFilter(5);
    // A non-null unit goes into the out reference, so a factory that cleared or replaced it on
    // failure would be noticed.
    auto keep = std::make_shared<KTAVTestFilter>("Previous");
    KTAVUnitPtr unit = keep;
    // Starts with a code that none of the cases expects, so the final comparison can only pass on
    // what a create call returned.
    KTAVResult result = KTAVResult::ErrCustom;
    switch (c.kind) {
    case 'o':
        result = Manager()->CreateSource(KTAVSourceCreationDescriptor{c.type, 1}, unit, nullptr, true);
        break;
    case 'i':
        result = Manager()->CreateSink(KTAVSinkCreationDescriptor{c.type, 0, false, false}, unit, nullptr, true);
        break;
    case 'f':
        result = Manager()->CreateFilter(KTAVFilterCreationDescriptor{c.type, false}, unit, nullptr, true);
        break;
    // Every kind other than 'o', 'i' and 'f' lands here, so a mistyped letter in the table would
    // silently test an encoder.
    default: {
        KTAVVideoEncoderSelector selector;
        selector.mEncoderType = c.type;
        result = Manager()->CreateVideoEncoder(selector, unit, nullptr, true, 0);
    }
    }
    EXPECT_EQ(result.GetCode(), c.expected);
    EXPECT_EQ(unit, keep);
    // A refused request must leave no trace in the manager's list either.
    EXPECT_TRUE(Manager()->GetAllUnits().empty());
}

// Refused sources answer ErrUnknown, whereas sinks, filters and encoders answer ErrUnknownUnit.
// Source type 0 is refused here although FindSource accepts 0 as a match for any type.
INSTANTIATE_TEST_SUITE_P(
    Types, KTAVUnknownTypeTest,
    ::testing::Values(UnknownTypeCase{"SourceType13", 'o', 13, KTAVResult::ErrUnknown},
                      UnknownTypeCase{"SourceType0", 'o', 0, KTAVResult::ErrUnknown},
                      UnknownTypeCase{"SinkType4", 'i', 4, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"SinkType6", 'i', 6, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"SinkType7", 'i', 7, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"SinkType9", 'i', 9, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"FilterType5", 'f', 5, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"FilterType17", 'f', 17, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"EncoderType5", 'e', 5, KTAVResult::ErrUnknownUnit},
                      UnknownTypeCase{"EncoderType6WithoutPlatform", 'e', 6, KTAVResult::ErrUnknownUnit}),
    [](const ::testing::TestParamInfo<UnknownTypeCase>& info) { return std::string(info.param.name); });

TEST_F(KTAVUnitFactoryTest, SourceIsOwnedReadiedWithPullPinsAndListed)
{
    // The registration object needs a name: an unnamed temporary would be destroyed at the end of
    // this statement, before the source is created.
    auto type = KTAVScopedUnitType::Source(1, AVSource("Test Generator"));
    KTAVUnitPtr unit;
    ASSERT_EQ(Manager()->CreateSource(KTAVSourceCreationDescriptor{1, 2}, unit, mOwner, true).GetCode(),
              KTAVResult::Ok);

    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->IsDirectlyOwnedBy(mOwner));
    EXPECT_TRUE(HasChild(mOwner, unit));
    EXPECT_TRUE(IsRegistered(unit));
    // The true flag brings the unit to Paused, not Running; starting it is left to others.
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStatePaused);
    // The two output pins get different pull modes: the first a plain pull queue, the second a
    // ring buffer.
    EXPECT_EQ(unit->GetOutputPin(0)->GetQueueMode(), KTAVPinQueueModePull);
    EXPECT_EQ(unit->GetOutputPin(1)->GetQueueMode(), KTAVPinQueueModePullRingBuffer);
    auto* source = dynamic_cast<KTAVSource*>(unit.get());
    // Must be fatal, because the next line dereferences the cast result.
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetSourceSubType(), 2);
}

TEST_F(KTAVUnitFactoryTest, WithoutTheFlagTheUnitStaysUninitialized)
{
    auto type = KTAVScopedUnitType::RecordingFilter(3);
    KTAVUnitPtr unit;
    // With the flag false the unit is built and listed, but gets neither a state change nor input
    // pins. A caller that passes false must ready the unit itself.
    ASSERT_TRUE(Manager()->CreateFilter(KTAVFilterCreationDescriptor{3, false}, unit, nullptr, false).Succeeded());
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_EQ(unit->GetOwnerName(), "(not owned)");
    EXPECT_EQ(unit->GetInputPin(0), nullptr);
    EXPECT_TRUE(IsRegistered(unit));
}

TEST_F(KTAVUnitFactoryTest, PlatformHookIsAskedFirst)
{
    auto portable = KTAVScopedUnitType::Sink(8, [](const KTAVSinkCreationDescriptor& descriptor) {
        auto sink = std::make_shared<KTAVRecordingTestSink>(descriptor);
        sink->SetFriendlyName("portable");
        return sink;
    });
    KTAVUnitPtr unit;
    ASSERT_TRUE(Manager()->CreateSink(KTAVSinkCreationDescriptor{8, 0, false, true}, unit, nullptr, true).Succeeded());
    // Establishes that the portable class works on its own, so the different name further down can
    // only come from the platform registration.
    EXPECT_EQ(unit->GetFriendlyName(), "portable");

    // Registered under the same number 8 while the portable class stays registered. The second
    // sink shows which tier is asked first, not which was registered last in one tier.
    auto platform = KTAVScopedUnitType::Sink(
        8,
        [](const KTAVSinkCreationDescriptor& descriptor) {
            auto sink = std::make_shared<KTAVRecordingTestSink>(descriptor);
            sink->SetFriendlyName("platform");
            return sink;
        },
        Tier::Platform);
    ASSERT_TRUE(Manager()->CreateSink(KTAVSinkCreationDescriptor{8, 0, false, true}, unit, nullptr, true).Succeeded());
    EXPECT_EQ(unit->GetFriendlyName(), "platform");
    EXPECT_TRUE(dynamic_cast<KTAVSink*>(unit.get())->GetOutputFlag());
}

TEST_F(KTAVUnitFactoryTest, PlatformDecoderWinsOverAPortableOne)
{
    auto portable = KTAVScopedUnitType::RecordingFilter(20);
    KTAVUnitPtr unit;
    ASSERT_TRUE(Manager()->CreateFilter(KTAVFilterCreationDescriptor{20, false}, unit, nullptr, true).Succeeded());
    // The name the portable recording filter carries for type 20, checked before a platform
    // constructor exists for that number.
    EXPECT_EQ(unit->GetFriendlyName(), "Filter 20");

    // What the platform makes for a number decides what it means.
    auto platform = KTAVScopedUnitType::Filter(
        20,
        [](const KTAVFilterCreationDescriptor& descriptor) {
            auto filter = std::make_shared<KTAVRecordingTestFilter>(descriptor);
            filter->SetFriendlyName("hardware decoder");
            return filter;
        },
        Tier::Platform);
    ASSERT_TRUE(Manager()->CreateFilter(KTAVFilterCreationDescriptor{20, false}, unit, nullptr, true).Succeeded());
    EXPECT_EQ(unit->GetFriendlyName(), "hardware decoder");
}

// The decoder follows VideoToolbox's encoders: 'avc1' and 'hvc1' exist on
// this machine until a test takes them away.
TEST(KTAVPlatformHooksTest, DecoderTypeForCodecAsksVideoToolboxOnlyForH264AndHEVC)
{
    // The encoder support settings are shared by the whole process, so they are reset before use
    // and again after the changes below.
    VTTestingReset();
    struct Case {
        KTAVFourCC fourCC;
        int32_t expected;
        int queries;
    };
    // The spelling of the code matters. H264, HEVC and H265 each cost one query and give 20 while
    // the encoder exists; avc1 and hvc1 give 13 without a query, even though VideoToolbox uses
    // those codes for the same codecs.
    for (const Case& c : {Case{KTAVMakeFourCC("H264"), 20, 1}, Case{KTAVMakeFourCC("HEVC"), 20, 1},
                          Case{KTAVMakeFourCC("H265"), 20, 1}, Case{KTAVMakeFourCC("avc1"), 13, 0},
                          Case{KTAVMakeFourCC("hvc1"), 13, 0}, Case{KTAVMakeFourCC("MPG2"), 13, 0}}) {
        SCOPED_TRACE(c.fourCC);
        // The query counter keeps running across cases, so only the difference is compared: a
        // count going from 2 to 3 is one query.
        const int before = VTTestingQueryCount();
        EXPECT_EQ(GetVideoDecoderTypeForCodec(c.fourCC, 1, nullptr, 12), c.expected);
        EXPECT_EQ(VTTestingQueryCount() - before, c.queries);
    }
    // With both encoders gone, the three codes that gave 20 above drop to 13, the same answer as
    // for codes that are never looked up.
    VTTestingSetEncoderSupported(kCMVideoCodecType_HEVC, false);
    VTTestingSetEncoderSupported(kCMVideoCodecType_H264, false);
    EXPECT_EQ(GetVideoDecoderTypeForCodec(KTAVMakeFourCC("HEVC"), 0, nullptr, 0), 13);
    EXPECT_EQ(GetVideoDecoderTypeForCodec(KTAVMakeFourCC("H265"), 0, nullptr, 0), 13);
    EXPECT_EQ(GetVideoDecoderTypeForCodec(KTAVMakeFourCC("H264"), 0, nullptr, 0), 13);
    VTTestingReset();
    // Null is how the hook declines a type. Type 5 is the filter type that video encoders report,
    // not a decoder.
    EXPECT_EQ(CreateVideoDecoderPlatformSpecific(KTAVFilterCreationDescriptor{5, false}), nullptr);
}

TEST_F(KTAVUnitFactoryTest, FailedInitAnswersItsResultAndStaysWithItsOwnerOnly)
{
    auto type = KTAVScopedUnitType::Sink(2, FailingSink());
    KTAVUnitPtr unit;

    // The code from the sink's Init reaches the caller unchanged rather than being turned into a
    // general creation error.
    EXPECT_EQ(Manager()->CreateSink(KTAVSinkCreationDescriptor{2, 0, false, false}, unit, mOwner, true).GetCode(),
              KTAVResult::ErrCouldNotOpenFile);

    EXPECT_EQ(unit, nullptr);
    // The failed sink is missing from the manager's list yet still among the owner's children, so
    // lookups through the manager cannot return it.
    EXPECT_TRUE(Manager()->GetAllUnits().empty());
    const auto children = mOwner->GetChildUnits();
    // Fatal on purpose, since front() on an empty list is undefined.
    ASSERT_EQ(children.size(), 1u);
    auto* sink = dynamic_cast<KTAVSink*>(children.front().get());
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->GetSinkType(), 2);
    EXPECT_TRUE(children.front()->IsDirectlyOwnedBy(mOwner));
}

// A sink whose Init makes its pins and then fails, counting its Deinit calls.
class HalfReadySink : public KTAVRecordingTestSink {
public:
    HalfReadySink(const KTAVSinkCreationDescriptor& descriptor, std::shared_ptr<int> deinitCount)
        : KTAVRecordingTestSink(descriptor),
          mDeinitCount(std::move(deinitCount))
    {
    }
    KTAVResult Init() override
    {
        // Pins are made before the failure, so the sink is left partly set up and really needs a
        // later Deinit.
        CreateInputPins(KTAVPinQueueModeThreaded);
        return KTAVResult::ErrCouldNotOpenFile;
    }
    void Deinit() override
    {
        // Counts calls, not successful teardowns, so a doubled Deinit would show as 2.
        ++*mDeinitCount;
        KTAVRecordingTestSink::Deinit();
    }

private:
    // Shared with the test, which reads the count after the sink has been destroyed.
    std::shared_ptr<int> mDeinitCount;
};

TEST_F(KTAVUnitFactoryTest, FailedInitKeepsTheCallersReferenceAndIsDeinitialisedByItsOwner)
{
    auto deinitCount = std::make_shared<int>(0);
    // A weak pointer watches the sink without keeping it alive; a strong one would hide whether
    // the owner really lets go.
    std::weak_ptr<KTAVUnit> made;
    // Captures locals by reference, which works because the registration is declared after them
    // and so is destroyed first.
    auto type = KTAVScopedUnitType::Sink(2, [&](const KTAVSinkCreationDescriptor& descriptor) {
        auto sink = std::make_shared<HalfReadySink>(descriptor, deinitCount);
        made = sink;
        return sink;
    });
    auto previous = std::make_shared<KTAVTestFilter>("Previous");
    KTAVUnitPtr unit = previous;

    EXPECT_EQ(Manager()->CreateSink(KTAVSinkCreationDescriptor{2, 0, false, false}, unit, mOwner, true).GetCode(),
              KTAVResult::ErrCouldNotOpenFile);

    EXPECT_EQ(unit, previous);
    // The factory does not clean up after a failed Init; teardown is left entirely to the owner.
    EXPECT_EQ(*deinitCount, 0);
    ASSERT_FALSE(made.expired());
    // The temporary from lock() ends with this statement, so it does not disturb the expiry check
    // at the end.
    EXPECT_TRUE(HasChild(mOwner, made.lock()));
    EXPECT_TRUE(Manager()->GetAllUnits().empty());
    // The owner's state changes pass it by; its Deinit takes it down.
    EXPECT_EQ(mOwner->SetUnitState(KTAVUnitStateRunning).GetCode(), KTAVResult::Ok);
    // The owner held the last strong reference: its Deinit takes the sink's count from 0 to 1 and
    // then frees it.
    mOwner->Deinit();
    EXPECT_EQ(*deinitCount, 1);
    EXPECT_TRUE(made.expired());
}

TEST_F(KTAVUnitFactoryTest, FailedPinCreationOfASourceStaysWithItsOwnerToo)
{
    std::weak_ptr<KTAVUnit> made;
    auto type = KTAVScopedUnitType::Source(1, [&](KTAVSourceCreationDescriptor descriptor) {
        auto source = std::make_shared<KTAVTestPullSource>("Broken", descriptor, 1, true, false);
        // Here pin creation fails instead of Init, a later way for readying to go wrong that must
        // leave ownership the same.
        source->SetCreatePinsResult(KTAVResult::ErrInsufficientMemory);
        made = source;
        return source;
    });
    KTAVUnitPtr unit;
    // Calls the factory function directly instead of going through the manager.
    EXPECT_EQ(CreateSourceUnit(KTAVSourceCreationDescriptor{1, 1}, unit, mOwner, true).GetCode(),
              KTAVResult::ErrInsufficientMemory);
    EXPECT_EQ(unit, nullptr);
    ASSERT_FALSE(made.expired());
    EXPECT_TRUE(HasChild(mOwner, made.lock()));
}

TEST_F(KTAVUnitFactoryTest, VideoEncodersComeFromThePlatformOrTheirPortableClass)
{
    auto portable = KTAVScopedUnitType::VideoEncoder(1, Encoder(1));
    KTAVVideoEncoderSelector selector;
    selector.mEncoderType = 1;
    KTAVUnitPtr unit;
    ASSERT_TRUE(Manager()->CreateVideoEncoder(selector, unit, mOwner, true, 7).Succeeded());
    auto* encoder = dynamic_cast<KTAVVideoEncoder*>(unit.get());
    ASSERT_NE(encoder, nullptr);
    // The encoder reports filter type 5 whatever its encoder type is asked for by, which is why
    // the FindFilter call at the end searches for 5.
    EXPECT_EQ(encoder->GetFilterType(), 5);
    EXPECT_EQ(encoder->GetEncoderType(), 1);
    EXPECT_EQ(encoder->GetEncoderFlag(), 7);

    // Only encoder type 1 has a portable class; type 6 needs the platform.
    auto notPortable = KTAVScopedUnitType::VideoEncoder(6, Encoder(6));
    selector.mEncoderType = 6;
    KTAVUnitPtr other;
    // The constructor for type 6 is registered at this point but not as a platform one, so the
    // refusal shows that the portable tier is not consulted for it.
    EXPECT_EQ(Manager()->CreateVideoEncoder(selector, other, mOwner, true, 0).GetCode(), KTAVResult::ErrUnknownUnit);
    auto platform = KTAVScopedUnitType::VideoEncoder(6, Encoder(6), Tier::Platform);
    EXPECT_TRUE(Manager()->CreateVideoEncoder(selector, other, mOwner, true, 0).Succeeded());

    KTAVUnitPtr found;
    // Encoders of type 1 and 6 both exist now, so the search has to tell them apart by encoder
    // type.
    ASSERT_TRUE(Manager()->FindVideoEncoder(1, found, nullptr, "").Succeeded());
    EXPECT_EQ(found, unit);
    EXPECT_TRUE(Manager()->FindFilter(5, found, mOwner, "").Succeeded());
}

TEST_F(KTAVUnitFactoryTest, FindSourceByTypesAndOwner)
{
    auto generator = KTAVScopedUnitType::Source(1, AVSource("Generator"));
    auto player = KTAVScopedUnitType::Source(12, AVSource("Player"));
    auto inner = std::make_shared<KTAVTestUnit>("Inner", 0, 0);
    // Builds a two-step chain, so that a source owned by inner is only indirectly owned by mOwner.
    inner->SetOwner(mOwner);
    KTAVUnitPtr first, second, third;
    // Creation order and numbers drive the expectations below: first is type 12 subtype 1, second
    // is type 1 subtype 2, third is type 1 subtype 1.
    ASSERT_TRUE(Manager()->CreateSource(KTAVSourceCreationDescriptor{12, 1}, first, nullptr, true).Succeeded());
    ASSERT_TRUE(Manager()->CreateSource(KTAVSourceCreationDescriptor{1, 2}, second, inner, true).Succeeded());
    ASSERT_TRUE(Manager()->CreateSource(KTAVSourceCreationDescriptor{1, 1}, third, nullptr, true).Succeeded());

    KTAVUnitPtr found;
    // Zero matches any type or subtype. So 0,0 gives first; 1,0 skips type 12 and gives second;
    // 0,1 gives first again; and 1,1 passes over second because of its subtype 2 and gives third.
    ASSERT_TRUE(Manager()->FindSource(0, 0, found, nullptr).Succeeded());
    EXPECT_EQ(found, first);
    ASSERT_TRUE(Manager()->FindSource(1, 0, found, nullptr).Succeeded());
    EXPECT_EQ(found, second);
    ASSERT_TRUE(Manager()->FindSource(0, 1, found, nullptr).Succeeded());
    EXPECT_EQ(found, first);
    ASSERT_TRUE(Manager()->FindSource(1, 1, found, nullptr).Succeeded());
    EXPECT_EQ(found, third);
    // Owned further up counts.
    ASSERT_TRUE(Manager()->FindSource(0, 0, found, mOwner).Succeeded());
    EXPECT_EQ(found, second);

    KTAVUnitPtr untouched = first;
    // A failed search leaves the caller's reference as it was, so the result code must be checked
    // before the unit is used.
    EXPECT_EQ(Manager()->FindSource(7, 0, untouched, nullptr).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(untouched, first);
    inner->Deinit();
}

TEST_F(KTAVUnitFactoryTest, FindSinkAndFilterByTypeOwnerAndName)
{
    auto sinks = KTAVScopedUnitType::RecordingSink(0);
    auto scalers = KTAVScopedUnitType::RecordingFilter(2);
    KTAVUnitPtr typeZero, scalerA, scalerB, scalerC;
    ASSERT_TRUE(Manager()->CreateSink(KTAVSinkCreationDescriptor{0, 0, false, false}, typeZero, nullptr, true)
                    .Succeeded());
    ASSERT_TRUE(Manager()->CreateFilter(KTAVFilterCreationDescriptor{2, false}, scalerA, nullptr, true).Succeeded());
    ASSERT_TRUE(Manager()->CreateFilter(KTAVFilterCreationDescriptor{2, false}, scalerB, mOwner, true).Succeeded());
    ASSERT_TRUE(Manager()->CreateFilter(KTAVFilterCreationDescriptor{2, false}, scalerC, mOwner, true).Succeeded());
    // The lookup name is set after creation, so the search has to read the unit's current name.
    scalerC->SetLookupName("Recording Encoder");

    KTAVUnitPtr found;
    ASSERT_TRUE(Manager()->FindSink(0, found, nullptr, "").Succeeded());
    EXPECT_EQ(found, typeZero);
    EXPECT_EQ(Manager()->FindSink(8, found, nullptr, "").GetCode(), KTAVResult::ErrNotFound);

    ASSERT_TRUE(Manager()->FindFilter(2, found, mOwner, "").Succeeded());
    // scalerA comes earlier but has no owner, and scalerC has the right owner but was created
    // later.
    EXPECT_EQ(found, scalerB);
    ASSERT_TRUE(Manager()->FindFilter(2, found, nullptr, "Recording Encoder").Succeeded());
    EXPECT_EQ(found, scalerC);
    // One letter short of the stored name finds nothing, so names are compared whole and not by
    // prefix.
    EXPECT_EQ(Manager()->FindFilter(2, found, nullptr, "Recording Encode").GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(Manager()->FindVideoEncoder(1, found, nullptr, "").GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVUnitFactoryTest, LookupsInEmptyListsFindNothing)
{
    KTAVUnitPtr found;
    // The zeros that match any source still need a source to match; an empty list answers
    // ErrNotFound.
    EXPECT_EQ(Manager()->FindSource(0, 0, found, nullptr).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(Manager()->FindSink(0, found, nullptr, "").GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(Manager()->FindFilter(0, found, nullptr, "").GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(Manager()->FindVideoEncoder(1, found, nullptr, "").GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(found, nullptr);
}

TEST_F(KTAVUnitFactoryTest, AConstructorThatThrowsMakesNoUnit)
{
    // The return type is spelled out because a body that only throws would deduce void and not fit
    // the constructor type.
    auto type = KTAVScopedUnitType::Filter(4, [](const KTAVFilterCreationDescriptor&) -> std::shared_ptr<KTAVFilter> {
        throw std::bad_alloc();
    });
    KTAVUnitPtr unit;
    // The exception must not escape to the caller. It is reported with the same code as an
    // unregistered type, so the two cannot be told apart by result.
    EXPECT_EQ(Manager()->CreateFilter(KTAVFilterCreationDescriptor{4, false}, unit, mOwner, true).GetCode(),
              KTAVResult::ErrUnknownUnit);
    // Nothing was built, so unlike after a failed Init the owner gains no child.
    EXPECT_TRUE(mOwner->GetChildUnits().empty());
}

// The manager's list of the sources it could open (built, cached, filtered,
// with the placeholder of a selected source nobody reports) and the main and
// live-commentary sources of a pipeline.

#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

namespace {

// Gives the fake devices one camera, two USB devices and one microphone. One USB device has type 0
// and usage 0, so it appears in the full list but drops out as soon as a type or usage is asked
// for.
class KTAVManagerSourceListTest : public KTAVManagerTest {
protected:
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        mDevices.SetCameras({KTAVSourceDescriptor(10, 1, "webcam", "cam-1", "")});
        mDevices.SetUSBDevices({KTAVSourceDescriptor(11, 1, "capture device", "usb://one", ""),
                                KTAVSourceDescriptor(0, 0, "no capture", "usb://two", "")});
        mDevices.mMicrophones = {KTAVSourceDescriptor(2, 2, "microphone", "mic-1", "")};
    }

    // Keeps the order, so comparing the names also checks the order of the list.
    static std::vector<std::string> Names(const std::vector<KTAVSourceDescriptor>& sources)
    {
        std::vector<std::string> names;
        for (const KTAVSourceDescriptor& source : sources)
            names.push_back(source.mName);
        return names;
    }

    // Stores the choice without telling listeners or saving. The tests ask for a forced rebuild
    // afterwards to bring the list in line with it.
    void SelectPrimary(int32_t type, const std::string& path)
    {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.primarySource.sourceDeviceType = type;
        settings.primarySource.sourceDevicePath = path;
        ASSERT_TRUE(mManager->SetEngineSettings(settings, false, false).Succeeded());
    }

    // A registered source of the type and usage, owned by owner when given.
    std::shared_ptr<KTAVTestSource> AddSource(const std::string& name, int32_t type, int32_t usage,
                                              const KTAVUnitPtr& owner)
    {
        auto source = std::make_shared<KTAVTestSource>(name, 1, type, usage);
        // The link is made in both directions before the registration: the source knows its owner
        // and the owner has the source among its children. Without an owner the source is
        // registered alone.
        if (owner) {
            source->SetOwner(owner);
            owner->AddChildUnit(source);
        }
        EXPECT_TRUE(mManager->RegisterUnit(source).Succeeded());
        return source;
    }

    std::shared_ptr<KTAVTestPipeline> AddPipeline()
    {
        auto pipeline = std::make_shared<KTAVTestPipeline>();
        EXPECT_TRUE(mManager->RegisterUnit(pipeline).Succeeded());
        return pipeline;
    }
};

TEST_F(KTAVManagerSourceListTest, TheFirstCallBuildsTheListInContributorOrder)
{
    // Type 0 and usage 0 filter nothing. The platform's cameras, USB devices and microphones come
    // first, then the engine's own generators and the file player.
    EXPECT_EQ(Names(mManager->GetAvailableSources(0, 0, false)),
              (std::vector<std::string>{"webcam", "capture device", "no capture", "microphone", "A/V Test Generator",
                                        "A/V Test Generator (2)", "File Player"}));
}

TEST_F(KTAVManagerSourceListTest, LaterCallsUseTheCacheUntilForcedOrMarked)
{
    ASSERT_EQ(mManager->GetAvailableSources(11, 1, false).size(), 1u);
    mDevices.SetUSBDevices({KTAVSourceDescriptor(11, 1, "a", "usb://a", ""), KTAVSourceDescriptor(11, 1, "b", "usb://b", "")});
    // The USB devices have already changed, but without force the old entry is still given out.
    EXPECT_EQ(Names(mManager->GetAvailableSources(11, 1, false)), std::vector<std::string>{"capture device"});
    EXPECT_EQ(Names(mManager->GetAvailableSources(11, 1, true)), (std::vector<std::string>{"a", "b"}));
    mDevices.SetUSBDevices({});
    // This marks the cached list as outdated, so the next call rebuilds it without being forced
    // and the removed devices are gone.
    mManager->SetAllowAllDevices(false);
    EXPECT_TRUE(mManager->GetAvailableSources(11, 0, false).empty());
}

TEST_F(KTAVManagerSourceListTest, FiltersBySourceTypeAndUsage)
{
    struct Case {
        int32_t type;
        int32_t usage;
        std::vector<std::string> expected;
    };
    // Zero in either column leaves that field unfiltered, so {0, 2} finds the microphone by usage
    // alone and {1, 0} both generators by type alone. The last row has a known type whose usage
    // does not fit and gives an empty list.
    const Case cases[] = {
        {11, 1, {"capture device"}},
        {0, 2, {"microphone"}},
        {1, 0, {"A/V Test Generator", "A/V Test Generator (2)"}},
        {12, 1, {"File Player"}},
        {0, 4, {"A/V Test Generator", "A/V Test Generator (2)"}},
        {10, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(mManager->GetAvailableSources(c.type, c.usage, false)), c.expected) << c.type << "/" << c.usage;
}

TEST_F(KTAVManagerSourceListTest, ASelectedPlaceholderNobodyReportsEndsTheFullList)
{
    SelectPrimary(13, "P");
    // Forced, because the selection in the settings has to be in place when the list is built.
    const std::vector<KTAVSourceDescriptor> all = mManager->GetAvailableSources(0, 0, true);
    ASSERT_FALSE(all.empty());
    const KTAVSourceDescriptor& last = all.back();
    EXPECT_EQ(last.mName, "Vantrel");
    EXPECT_EQ(last.mSourceType, 13);
    EXPECT_EQ(last.mUsageType, 0);
    EXPECT_EQ(last.mDevicePath, "P");
    // The ID follows from the descriptor's contents: one built by hand from the same values has
    // the same ID.
    EXPECT_EQ(last.mID, KTAVSourceDescriptor(13, 0, "Vantrel", "P", "").mID);
    // The placeholder passes through the filters like any other entry: it is absent when type 11
    // is asked for and present for type 13.
    EXPECT_EQ(Names(mManager->GetAvailableSources(11, 1, false)), std::vector<std::string>{"capture device"});
    EXPECT_EQ(mManager->GetAvailableSources(13, 0, false).size(), 1u);
}

TEST_F(KTAVManagerSourceListTest, AReportedPlaceholderIsNotAddedAgain)
{
    struct Case {
        std::string selected;
        std::string reported;
        size_t expected;
    };
    // The path decides. With P selected and P reported there is one entry, and two empty paths
    // match as well. With P selected and Q reported the device and the placeholder are both
    // listed, which makes two.
    for (const Case& c : {Case{"P", "P", 1}, Case{"", "", 1}, Case{"P", "Q", 2}}) {
        mDevices.SetCameras({KTAVSourceDescriptor(13, 1, "reported", c.reported, "")});
        SelectPrimary(13, c.selected);
        EXPECT_EQ(mManager->GetAvailableSources(13, 0, true).size(), c.expected) << c.selected << "/" << c.reported;
    }
}

TEST_F(KTAVManagerSourceListTest, SubjectsThatKeepListsAddThemWhileTheHandlerRuns)
{
    auto subject = AddSubject("USB");
    subject->mSources = {KTAVSourceDescriptor(11, 1, "from subject", "usb://s", "")};
    // The subject's source is not in the list yet, even though the rebuild is forced, because the
    // handler has not been initialised.
    EXPECT_EQ(mManager->GetAvailableSources(11, 1, true).size(), 1u);
    mManager->GetDeviceChangeHandler().Init();
    // After Init() the same call also returns the subject's source, behind those of the platform.
    EXPECT_EQ(Names(mManager->GetAvailableSources(11, 1, true)),
              (std::vector<std::string>{"capture device", "from subject"}));
}

TEST_F(KTAVManagerSourceListTest, RegisteredSourcesOfAPipeline)
{
    auto pipeline = AddPipeline();
    auto other = AddPipeline();
    auto camera = AddSource("camera", 10, 1, pipeline);
    camera->SetMedia(true, false);
    AddSource("elsewhere", 2, 2, other);
    // The second source has another owner, so it is left out.
    EXPECT_EQ(Names(mManager->GetSourceDescriptors(pipeline->GetObjectID())), std::vector<std::string>{"camera"});
    // An ID of no unit gives every registered source.
    EXPECT_EQ(Names(mManager->GetSourceDescriptors("stale")), (std::vector<std::string>{"camera", "elsewhere"}));
    // The same camera seen by the other query: it is found under its object ID and owner, but with
    // usage 0 although it was created with usage 1.
    const std::vector<KTAVSourceDescriptor> direct = mManager->GetPipelineSourceDescriptors(pipeline->GetObjectID());
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].mSourceType, 10);
    EXPECT_EQ(direct[0].mUsageType, 0);
    EXPECT_EQ(direct[0].mID, camera->GetObjectID());
    EXPECT_EQ(direct[0].mOwnerID, pipeline->GetObjectID());
}

TEST_F(KTAVManagerSourceListTest, ACompositeSourceIsTheMainSourceAndItsPartsAreNot)
{
    auto pipeline = AddPipeline();
    // The generator's usage is 4 and its parts have usage 1. The parts still do not qualify,
    // because their owner is a source and not the pipeline.
    auto generator = AddSource("generator", 1, 4, pipeline);
    AddSource("video part", 7, 1, generator);
    AddSource("audio part", 6, 1, generator);
    KTAVSourceDescriptor main;
    EXPECT_EQ(mManager->FindMainSourceDescriptor(pipeline->GetObjectID(), main).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(main.mID, generator->GetObjectID());
    EXPECT_EQ(main.mUsageType, 4);
    EXPECT_EQ(mManager->GetMainSourceDescriptor(pipeline->GetObjectID()).mName, "generator");
}

TEST_F(KTAVManagerSourceListTest, MainAndLiveCommentarySources)
{
    auto pipeline = AddPipeline();
    // Filled with known values to show that a failed search leaves the caller's descriptor as it
    // was.
    KTAVSourceDescriptor out(1, 1, "untouched", "", "");
    EXPECT_EQ(mManager->FindMainSourceDescriptor(pipeline->GetObjectID(), out).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(mManager->FindLiveCommentarySourceDescriptor(pipeline->GetObjectID(), out).GetCode(),
              KTAVResult::ErrInvalidState);
    EXPECT_EQ(out.mName, "untouched");
    // The Get variant has no result code, so a default descriptor stands for "none found".
    EXPECT_EQ(mManager->GetMainSourceDescriptor(pipeline->GetObjectID()), KTAVSourceDescriptor());

    // Main and commentary sources alternate, so each search has to step over the other kind and
    // still stop at the first of its own.
    AddSource("first main", 11, 1, pipeline);
    AddSource("commentary", 2, 2, pipeline);
    AddSource("second main", 10, 1, pipeline);
    AddSource("second commentary", 2, 2, pipeline);
    // Ambiguous: the first in registration order.
    EXPECT_EQ(mManager->GetMainSourceDescriptor(pipeline->GetObjectID()).mName, "first main");
    EXPECT_EQ(mManager->GetLiveCommentarySourceDescriptor(pipeline->GetObjectID()).mName, "commentary");
}

TEST(KTAVSourceDescriptorTextTest, ToStringCutsAt127Characters)
{
    // The text is the type's name, the source's name and the path in angle brackets, which stay
    // when the path is empty. A type without a name of its own, such as 11, is shown as
    // "(Unknown)".
    EXPECT_EQ(KTAVSourceDescriptor(12, 1, "Player", "", "").ToString(), "FilePlayer: Player <>");
    EXPECT_EQ(KTAVSourceDescriptor(11, 1, "Osprey", "usb://x", "").ToString(), "(Unknown): Osprey <usb://x>");
    // The name alone has 200 characters, so the cut falls inside it and the path no longer
    // appears.
    const std::string text = KTAVSourceDescriptor(2, 2, std::string(200, 'n'), "p", "").ToString();
    EXPECT_EQ(text.size(), 127u);
}

} // namespace

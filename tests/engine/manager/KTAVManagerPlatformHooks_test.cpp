// The engine manager's platform hooks: start-up with the resource bundle,
// the device observer subjects, the platform's source list, the GPU buffer
// type and the name matching. The unit-making hooks are tested over the
// engine's own registrations (tests/engine/registration).

#include "engine/buffers/KTAVFourCC.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "tests/engine/manager/KTAVManagerTest.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class KTAVManagerPlatformHooksTest : public KTAVManagerTest {
protected:
    // A main bundle holding "KTAVResources.bundle", with or without the
    // capabilities file.
    void MakeResourceBundle(bool withCapabilities)
    {
        // The bundle folder must be set up first, because mkdir makes a single level and fails
        // when the parent is absent. An empty JSON object is enough as content, since the tests
        // look at which folder was loaded and not at its entries.
        UseTestBundle();
        mkdir(mHome.Path("bundle/KTAVResources.bundle").c_str(), 0755);
        if (withCapabilities)
            std::ofstream(mHome.Path("bundle/KTAVResources.bundle/VelmoraDeviceCapabilities.json")) << "{}";
    }
};

TEST_F(KTAVManagerPlatformHooksTest, InitLoadsTheCapabilitiesFromTheResourceBundle)
{
    MakeResourceBundle(true);
    EXPECT_EQ(InitManagerPlatformSpecific().GetCode(), KTAVResult::Ok);
    // The hook hands over the bundle's folder, not the path of the file in it.
    ASSERT_EQ(mDevices.mLoadedFolders.size(), 1u);
    EXPECT_EQ(mDevices.mLoadedFolders[0], mHome.Path("bundle/KTAVResources.bundle"));
}

TEST_F(KTAVManagerPlatformHooksTest, InitWithAFilledDatabaseLoadsNothing)
{
    // No bundle is made in this test, so the Ok below also shows that a filled database is enough
    // without one.
    mDevices.mHasEntries = true;
    EXPECT_EQ(InitManagerPlatformSpecific().GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(mDevices.mLoadedFolders.empty());
}

TEST_F(KTAVManagerPlatformHooksTest, AMissingBundleOrFileIsNotFound)
{
    // No bundle at all: nothing is loaded.
    UseTestBundle();
    EXPECT_EQ(InitManagerPlatformSpecific().GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(mDevices.mLoadedFolders.empty());
    // The bundle without its file: the database's own answer.
    MakeResourceBundle(false);
    // The fake's answer is set by hand. The hook still passes the folder on once, so finding out
    // that the file is absent is left to the database, whose result comes back unchanged.
    mDevices.mLoadResult = KTAVResult::ErrNotFound;
    EXPECT_EQ(InitManagerPlatformSpecific().GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mDevices.mLoadedFolders.size(), 1u);
}

TEST_F(KTAVManagerPlatformHooksTest, SubjectsComeInitialisedInPlatformOrderWithoutTheFailedOnes)
{
    auto av = AddSubject("AVFoundation");
    auto usb = AddSubject("USB");
    auto audio = AddSubject("CoreAudio");
    // The failing subject sits in the middle, so the result shows both that it is dropped and that
    // the other two keep their order.
    usb->mInitResult = KTAVResult::ErrNotInitialized;
    const auto subjects = CreateDeviceObserversPlatformSpecific();
    ASSERT_EQ(subjects.size(), 2u);
    EXPECT_EQ(subjects.front().get(), av.get());
    EXPECT_EQ(subjects.back().get(), audio.get());
    // The subjects that are returned have been given type 2; the failed one has not.
    EXPECT_EQ(av->mSubjectType, 2);
    EXPECT_EQ(audio->mSubjectType, 2);
    EXPECT_EQ(usb->mSubjectType, 65535);
}

TEST_F(KTAVManagerPlatformHooksTest, PlatformSourcesAreCamerasThenCaptureDevicesThenMicrophones)
{
    mDevices.SetCameras({KTAVSourceDescriptor(10, 1, "webcam", "cam-1", "")});
    mDevices.SetUSBDevices({KTAVSourceDescriptor(11, 1, "capture device", "usb://one", "")});
    mDevices.mMicrophones = {KTAVSourceDescriptor(2, 2, "microphone", "mic-1", "")};
    std::vector<std::string> names;
    // The names are collected in list order, so the comparison covers the order of the three
    // groups as well as their content.
    for (const KTAVSourceDescriptor& source : GetAvailableSourcesPlatformSpecific())
        names.push_back(source.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"webcam", "capture device", "microphone"}));
}

TEST(KTAVManagerPlatformHooksSmallTest, GPUBufferTypesAndVersion)
{
    EXPECT_EQ(GetDefaultGPUBufferType(), 1);
    // Type 1 is the one type tried here that has a code; 0, 2 and the negative value give 0 and
    // not an error.
    EXPECT_EQ(GetGPUBufferTypeFourCC(0), 0u);
    EXPECT_EQ(GetGPUBufferTypeFourCC(1), KTAVMakeFourCC("NV12"));
    EXPECT_EQ(GetGPUBufferTypeFourCC(2), 0u);
    EXPECT_EQ(GetGPUBufferTypeFourCC(-1), 0u);
    EXPECT_EQ(GetEngineVersionText(), "KTAV Version 1.0");
    EXPECT_TRUE(GetAvailableVideoEncodersPlatformSpecific().empty());
}

TEST(KTAVManagerPlatformHooksSmallTest, MatchNameInList)
{
    const std::vector<std::string> names = {"Osprey", "Heron 4K"};
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::string pattern;
        int group;
        bool expected;
    };
    // The pattern must match the whole text. The chosen group is then the key and must equal a
    // name: "Device Heron 4K #2" gives "Heron 4K", which is listed, while "Device Heron #2" gives
    // "Heron", which is not. When there is no match, no group in the pattern or an empty key, a
    // name occurring anywhere in the text is enough. A key that was found but equals no name does
    // not fall back: "Osprey X" stays false although the text contains "Osprey".
    const Case cases[] = {
        {"the group's key equals a name", "Device Heron 4K #2", names, "Device (.*) #\\d", 1, true},
        {"a key no name equals", "Device Heron #2", names, "Device (.*) #\\d", 1, false},
        {"group 0 is the whole match", "Osprey", names, "(Osp)rey", 0, true},
        {"a group past the pattern's gives an empty key", "xx Osprey xx", names, "(x+) .* xx", 5, true},
        {"without groups a name in the text", "my Osprey here", names, "my .*", 0, true},
        {"without groups no name in the text", "my Falcon", names, "my .*", 0, false},
        {"no match falls back to a name in the text", "Heron 4K!", names, "nothing", 1, true},
        {"a partial match is no match, and the name in the text counts", "Osprey plus", names, "(Osprey)", 1, true},
        {"the whole text picks the alternative", "Osprey X", names, "(Osprey)|(Osprey X)", 2, false},
        {"an empty name occurs in every text", "anything", {"", "x"}, "(a)nything", 3, true},
        {"an empty list matches nothing", "Osprey", {}, ".*", 0, false},
        {"a broken pattern counts as no match", "Osprey", names, "(", 1, true},
        {"a broken pattern without a name in the text", "Falcon", names, "(", 1, false},
    };
    // The row's description is printed on a failure, as the loop alone would not tell which case
    // broke.
    for (const Case& c : cases)
        EXPECT_EQ(MatchNameInList(c.text, c.names, c.pattern, c.group), c.expected) << c.what;
}

} // namespace

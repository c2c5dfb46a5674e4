// The device change handler: it refreshes the source list, de-initialises
// the registered sources whose device is gone and only then tells the
// outside observers, once per subject.

#include "engine/core/KVObserverDelegate.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

namespace {

// A registered source that names its device by "Device Path" and can say
// that it updates the device's firmware.
class DeviceSource : public KTAVTestSource {
public:
    // These sources have usage 1, and the path is what ties one to a listed device. The log is
    // shared with the fixture, so deinitialisations and observer calls land in one list whose
    // order can be compared.
    DeviceSource(const std::string& name, int32_t type, std::string path,
                 std::shared_ptr<std::vector<std::string>> log)
        : KTAVTestSource(name, 1, type, 1), mPath(std::move(path)), mLog(std::move(log))
    {
    }
    bool HasProperty(const std::string& name) override
    {
        // The path property counts as present even when the path is empty, as with the file
        // player. The updating property is there only while the flag is set.
        return name == kKTAVPropDevicePath || (name == kKTAVPropDeviceIsUpdating && mUpdating)
            || KTAVTestSource::HasProperty(name);
    }
    std::string GetStringProperty(const std::string& name) override
    {
        return name == kKTAVPropDevicePath ? mPath : KTAVTestSource::GetStringProperty(name);
    }
    bool GetBoolProperty(const std::string& name) override
    {
        return name == kKTAVPropDeviceIsUpdating ? mUpdating : KTAVTestSource::GetBoolProperty(name);
    }
    void Deinit() override
    {
        mLog->push_back("deinit " + GetFriendlyName());
        KTAVTestSource::Deinit();
    }

    bool mUpdating = false;

private:
    std::string mPath;
    std::shared_ptr<std::vector<std::string>> mLog;
};

class KTAVManagerDeviceChangeHandlerTest : public KTAVManagerTest {
protected:
    // The order matters. The subjects must exist before Handler().Init(), which starts listening
    // on them, and the capture device must be set before the list is built at the end, because
    // that list is the state before the first change.
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        mAV = AddSubject("AVFoundation");
        mUSB = AddSubject("USB");
        mAudio = AddSubject("CoreAudio");
        mDevices.SetUSBDevices({mCapture});
        ASSERT_EQ(Handler().Init().GetCode(), KTAVResult::Ok);
        // The lambda captures nothing and reaches the log through the context pointer set below,
        // so the vector must live as long as the observer is registered.
        mOutside.mCallbackLambda = [](void* context, const std::string&, KTAVPropertyKVPair, KVCProperty*) {
            static_cast<std::vector<std::string>*>(context)->push_back("outside observer");
        };
        mOutside.mCallbackContext = mLog.get();
        Handler().AddObserver(&mOutside, false);
        // The cache as it stands before the change.
        mManager->GetAvailableSources(0, 0, false);
    }
    void TearDown() override
    {
        // The handler holds the address of a fixture member, so the observer is taken back before
        // the fixture is destroyed, with the same flag it was added with.
        Handler().RemoveObserver(&mOutside, false);
        KTAVManagerTest::TearDown();
    }

    KTAVManagerDeviceChangeHandler& Handler() { return mManager->GetDeviceChangeHandler(); }

    // Leaves the source registered, initialised and paused; later tests read the paused state as
    // the sign that it was not touched. EXPECT is used because the ASSERT macros cannot leave a
    // function that returns a value.
    std::shared_ptr<DeviceSource> Register(const std::string& name, int32_t type, const std::string& path)
    {
        auto source = std::make_shared<DeviceSource>(name, type, path, mLog);
        EXPECT_TRUE(mManager->RegisterUnit(source).Succeeded());
        EXPECT_TRUE(source->Init().Succeeded());
        return source;
    }

    // One handled change adds three entries, one for each subject.
    size_t OutsideCalls() const { return static_cast<size_t>(std::count(mLog->begin(), mLog->end(), "outside observer")); }

    const KTAVSourceDescriptor mCapture{11, 1, "Osprey Pro", "usb://capture-1", ""};
    std::shared_ptr<KTAVFakeDeviceSubject> mAV;
    std::shared_ptr<KTAVFakeDeviceSubject> mUSB;
    std::shared_ptr<KTAVFakeDeviceSubject> mAudio;
    KVObserverDelegate mOutside;
};

TEST_F(KTAVManagerDeviceChangeHandlerTest, InitListensOnEverySubjectAndDeinitStops)
{
    for (const auto& subject : {mAV, mUSB, mAudio})
        EXPECT_EQ(subject->ObserverCount(true), 1u) << subject->mName;
    EXPECT_TRUE(Handler().GetAvailableSources().empty());
    Handler().Deinit();
    for (const auto& subject : {mAV, mUSB, mAudio})
        EXPECT_EQ(subject->ObserverCount(true), 0u) << subject->mName;
    EXPECT_FALSE(Handler().IsInitialized());
}

TEST_F(KTAVManagerDeviceChangeHandlerTest, UnpluggingDeinitialisesTheSourceBeforeTheObserversHear)
{
    auto source = Register("capture source", 11, mCapture.mDevicePath);
    auto camera = Register("camera source", 10, "cam-9");
    mDevices.SetUSBDevices({});
    // Here the change arrives through a subject, while the later tests call HandleDeviceChange()
    // directly.
    mUSB->NotifyObservers(true);
    // The USB subject alone reports, yet each subject passes the change on, in the order they were
    // added. The camera source goes too, since its path cam-9 is in no list.
    EXPECT_EQ(*mLog, (std::vector<std::string>{"deinit capture source", "deinit camera source", "told by AVFoundation",
                                               "outside observer", "told by USB", "outside observer",
                                               "told by CoreAudio", "outside observer"}));
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_TRUE(mManager->GetAvailableSources(11, 0, false).empty());
}

// The application rebuilds the list for its menu whenever it likes; a
// rebuild between the unplug and its notification must not hide the change.
TEST_F(KTAVManagerDeviceChangeHandlerTest, AChangeIsSeenThoughAnotherCallerRebuiltTheListFirst)
{
    // A first change (a second device arriving) as the handler's own reference.
    const KTAVSourceDescriptor second(11, 1, "second", "usb://capture-2", "");
    mDevices.SetUSBDevices({mCapture, second});
    ASSERT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::Ok);
    auto source = Register("capture source", 11, mCapture.mDevicePath);
    // Drops the outside calls of the first change, so the counts below belong to the unplugging.
    mLog->clear();

    mDevices.SetUSBDevices({second});
    // The forced rebuild already leaves the capture device out of the manager's cache. A
    // comparison with that cache would show no difference, so the handler has to compare with the
    // list from its own last run.
    EXPECT_EQ(mManager->GetAvailableSources(11, 1, true).size(), 1u);
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_EQ(OutsideCalls(), 3u);
    // Told once: the next notification without a change tells nobody.
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(OutsideCalls(), 3u);
}

TEST_F(KTAVManagerDeviceChangeHandlerTest, PluggingInTellsTheObserversAndTouchesNoUnit)
{
    auto source = Register("capture source", 11, mCapture.mDevicePath);
    mDevices.SetUSBDevices({mCapture, KTAVSourceDescriptor(11, 1, "second", "usb://capture-2", "")});
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(OutsideCalls(), 3u);
    // Paused is the state Register() left it in; its device is still in the new list.
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mManager->GetAvailableSources(11, 1, false).size(), 2u);
}

TEST_F(KTAVManagerDeviceChangeHandlerTest, ARenamedDeviceOrNoChangeTellsNobody)
{
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::OkNoDataChanged);
    // Type and path stay and the name differs, so it counts as the same device and no observer is
    // called.
    mDevices.SetUSBDevices({KTAVSourceDescriptor(11, 1, "Osprey Pro (renamed)", mCapture.mDevicePath, "")});
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(OutsideCalls(), 0u);
}

TEST_F(KTAVManagerDeviceChangeHandlerTest, TheFilePlayerNeverCountsAndIsNeverDeinitialised)
{
    auto player = Register("file player", 12, "");
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::OkNoDataChanged);
    // Another device going: the file player, absent from every list, stays.
    mDevices.SetUSBDevices({});
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(player->GetUnitState(), KTAVUnitStatePaused);
}

TEST_F(KTAVManagerDeviceChangeHandlerTest, ThreeVanishedSourcesAreAllDeinitialised)
{
    mDevices.SetUSBDevices({mCapture, KTAVSourceDescriptor(11, 1, "b", "usb://b", ""),
                            KTAVSourceDescriptor(11, 1, "c", "usb://c", "")});
    // Rebuilt so that b and c are in the list before the change; the list from SetUp knows just
    // the first of the three devices.
    mManager->GetAvailableSources(0, 0, true);
    auto a = Register("a", 11, mCapture.mDevicePath);
    auto b = Register("b", 11, "usb://b");
    auto c = Register("c", 11, "usb://c");
    mDevices.SetUSBDevices({});
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::Ok);
    // Three in a row would show up a pass that skips the neighbour of a source it has just taken
    // down.
    for (const auto& source : {a, b, c})
        EXPECT_EQ(source->GetUnitState(), KTAVUnitStateUninitialized) << source->GetFriendlyName();
}

TEST_F(KTAVManagerDeviceChangeHandlerTest, ASourceMissingBeforeIsDeinitialisedWithTheNextVanishing)
{
    // Neither path is listed before or after. The capture device going is what starts the pass
    // over the registered sources, and the updating flag is what spares the second one.
    auto stale = Register("stale", 10, "cam-gone-long-ago");
    auto updating = Register("updating", 11, "usb://flashing");
    updating->mUpdating = true;
    mDevices.SetUSBDevices({});
    EXPECT_EQ(Handler().HandleDeviceChange().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(stale->GetUnitState(), KTAVUnitStateUninitialized);
    // A device that updates its firmware is not interrupted.
    EXPECT_EQ(updating->GetUnitState(), KTAVUnitStatePaused);
}

} // namespace

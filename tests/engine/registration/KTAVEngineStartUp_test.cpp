// The whole engine's start-up over the real manager, device subjects and
// stand-ins: the pools, the settings file, and a simulated capture device
// arriving and leaving on the manual clock. Only the capture source unit
// (type 11) is a test's.

#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

using Tier = KTAVUnitTypeRegistry::Tier;

// The capture source of the test: it captures the device its "Device Path"
// names, and notes its de-initialisation in the shared log.
class CaptureSource : public KTAVTestSource {
public:
    explicit CaptureSource(KTAVSourceCreationDescriptor descriptor)
        : KTAVTestSource("capture source", 1, descriptor.sourceType, descriptor.usageType)
    {
    }
    bool HasProperty(const std::string& name) override
    {
        return name == kKTAVPropDevicePath || KTAVTestSource::HasProperty(name);
    }
    std::string GetStringProperty(const std::string& name) override
    {
        return name == kKTAVPropDevicePath ? sDevicePath : KTAVTestSource::GetStringProperty(name);
    }
    void Deinit() override
    {
        sLog->push_back("capture source deinitialised");
        KTAVTestSource::Deinit();
    }

    static inline std::string sDevicePath;
    static inline std::vector<std::string>* sLog = nullptr;
};

class KTAVEngineStartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        unsetenv("PONTARO_MAIN_BUNDLE_RESOURCES");
        IOUSBTestingReset();
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
        CaptureSource::sLog = &mLog;
    }
    void TearDown() override
    {
        mManager->GetDeviceChangeHandler().RemoveObserver(&mApplication, false);
        KTAVManagerTesting::TearDownAndReset();
        mLoop.AdvanceMilliseconds(200);
        IOUSBTestingReset();
        CaptureSource::sLog = nullptr;
    }

    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "PONTARO_MAIN_BUNDLE_RESOURCES"};
    CTestTemporaryFolder mHome{"start-up"};
    KTAVManualMainLoop mLoop;
    KTAVManager* mManager = KTAVManager::GetInstance();
    std::vector<std::string> mLog;
    KVObserverDelegate mApplication;
};

TEST_F(KTAVEngineStartUpTest, StartOnAnEmptyDataFolderThenADeviceComesAndGoes)
{
    MTLSoftwareGPUTesting::UseDefaultDevices();
    const std::string dataFolder = mManager->GetEngineSettings().dataFolder;
    ASSERT_TRUE(NoxFile_CreateDirectory(dataFolder, true));

    // Start-up: the bundle's capabilities file is found, so the start is Ok.
    EXPECT_EQ(mManager->Init().GetCode(), KTAVResult::Ok);
    ASSERT_NE(mManager->GetMemoryPoolGPU(0), nullptr);
    EXPECT_EQ(mManager->GetMemoryPoolGPU(0)->GetName().rfind("MEMPOOL GPU 0 - ", 0), 0u);
    EXPECT_GT(mManager->GetMemoryPoolGPU(0)->GetName().size(), std::string("MEMPOOL GPU 0 - ").size());
    ASSERT_NE(mManager->GetMemoryPoolRAM(), nullptr);
    EXPECT_EQ(mManager->GetMemoryPoolRAM()->GetName(), "MEMPOOL RAM");
    EXPECT_EQ(mManager->LoadEngineSettings(dataFolder).GetCode(), KTAVResult::OkFileNotFound);
    EXPECT_TRUE(NoxFile_Exists(NoxFile_CombinePath(dataFolder, "Settings.json")));
    EXPECT_TRUE(mManager->GetAvailableSources(11, 1, true).empty());

    mApplication.mCallbackLambda = [](void* context, const std::string&, KTAVPropertyKVPair, KVCProperty*) {
        static_cast<std::vector<std::string>*>(context)->push_back("application told");
    };
    mApplication.mCallbackContext = &mLog;
    mManager->GetDeviceChangeHandler().AddObserver(&mApplication, false);

    // A product 118 arrives; the USB subject reports it after its scan.
    const uint64_t entry = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000));
    mLoop.AdvanceMilliseconds(200);
    const std::vector<KTAVSourceDescriptor> devices = mManager->GetAvailableSources(11, 1, false);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].mSourceType, 11);
    EXPECT_EQ(devices[0].mName, "Osprey Pro");
    // Once per subject: AVFoundation, USB, CoreAudio.
    EXPECT_EQ(mLog, std::vector<std::string>(3, "application told"));

    // The pipeline's capture source for it.
    auto scoped = KTAVScopedUnitType::Source(
        11, [](KTAVSourceCreationDescriptor d) { return std::make_shared<CaptureSource>(d); }, Tier::Platform);
    CaptureSource::sDevicePath = devices[0].mDevicePath;
    KTAVUnitPtr source;
    ASSERT_TRUE(mManager->CreateSource({11, 1}, source, nullptr, false).Succeeded());
    ASSERT_TRUE(source->Init().Succeeded());

    // It leaves: the source stops before the application hears of it.
    mLog.clear();
    ASSERT_TRUE(IOUSBTestingUnplug(entry));
    mLoop.AdvanceMilliseconds(200);
    ASSERT_FALSE(mLog.empty());
    EXPECT_EQ(mLog.front(), "capture source deinitialised");
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "application told"), 3);
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_TRUE(mManager->GetAvailableSources(11, 1, false).empty());
}

} // namespace

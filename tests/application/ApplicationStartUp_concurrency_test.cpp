// Start-up over the real engine: the manager, a simulated product 118, the
// stand-in NDI runtime and an empty home. The engine tells of the settings
// change on a thread of its own, so the test waits for its reaction to
// arrive on the main queue.

#include "application/AppDelegate.h"
#include "application/DXUMenuSnapshot.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "portable-core/files/NoxFile.h"
#include "tests/application/DXUApplicationTest.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

class ApplicationStartUpTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        EngineFacade::Install(nullptr);
        setenv("NDI_RUNTIME_DIR_V3", (std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin").c_str(), 1);
        unsetenv("PONTARO_MAIN_BUNDLE_RESOURCES");
        MTLSoftwareGPUTesting::UseDefaultDevices();
        // Only the devices the test plugs are on the bus, under CTest or not.
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, "none", 1);
        IOUSBTestingReset();
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override
    {
        // The controller goes first: it lets go of the engine's observers.
        if (mDelegate && mDelegate->trackingTimer())
            mDelegate->trackingTimer()->invalidate();
        NSApplication::sharedApplication()->ResetForTesting();
        mDelegate.reset();
        KTAVManagerTesting::TearDownAndReset();
        mLoop.AdvanceMilliseconds(200);
        IOUSBTestingReset();
        DXUApplicationTest::TearDown();
    }

    static std::vector<std::string> Items(const DXUMenuSnapshot& snapshot)
    {
        std::vector<std::string> items;
        for (const DXUMenuSnapshot::Entry& entry : snapshot.entries)
            if (!entry.separator)
                items.push_back(entry.title + (entry.checked ? " ✓" : ""));
        return items;
    }

    CTestSavedEnvironment mRuntimeEnvironment{"NDI_RUNTIME_DIR_V3", "PONTARO_MAIN_BUNDLE_RESOURCES",
                                              IOUSBSimulatedSorrelDevice::kEnvironmentVariable};
    std::shared_ptr<AppDelegate> mDelegate;
};

TEST_F(ApplicationStartUpTest, AFirstStartMakesTheDataFolderListsTheDeviceAndCapturesItASecondLater)
{
    AppDelegate::initialize();
    KTAVManager* manager = KTAVManager::GetInstance();
    ASSERT_TRUE(manager->IsInitialized());
    const std::string dataFolder = mHome.Path("home/.local/share/Velmora/Pontaro");
    EXPECT_TRUE(NoxFile_DirectoryExists(dataFolder));
    const std::string settingsFile = dataFolder + "/Settings.json";
    EXPECT_TRUE(NoxFile_Exists(settingsFile));

    IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000));
    mLoop.AdvanceMilliseconds(200);
    const std::vector<KTAVSourceDescriptor> devices = manager->GetAvailableSources(11, 1, true);
    ASSERT_EQ(devices.size(), 1u);

    mDelegate = LaunchedDelegate();
    EXPECT_TRUE(mDelegate->ndiAvailable());
    EXPECT_EQ(mAlerts, std::vector<std::string>{"OBS or NDI® plugin not installed"});
    const std::string device = devices[0].mName;
    EXPECT_EQ(Items(DXUMenuSnapshot::Take()),
              (std::vector<std::string>{"Disabled", device, "Preferences…", "Quit Pontaro"}));

    mLoop.AdvanceMilliseconds(1000);
    ASSERT_TRUE(RunUntil([&] { return mDelegate->statusItemController()->isSelectedCaptureDeviceAvailable(); }));
    const KTAVSourceSelector selector = manager->GetEngineSettings().primarySource;
    EXPECT_EQ(selector.sourceDeviceType, 11);
    EXPECT_EQ(selector.sourceUsageType, 1);
    EXPECT_EQ(selector.sourceDevicePath, devices[0].mDevicePath);
    std::stringstream saved;
    saved << std::ifstream(settingsFile).rdbuf();
    EXPECT_EQ(nlohmann::json::parse(saved.str())["primarySource"]["sourceDevicePath"], devices[0].mDevicePath);
    EXPECT_EQ(Items(DXUMenuSnapshot::Take()),
              (std::vector<std::string>{"Disabled", device + " ✓", "Preferences…", "Quit Pontaro"}));
}

// With data and user-defaults folders that cannot be written, the log says
// once where the settings cannot be saved and why, and capture starts the
// first time a receiver asks for it.
TEST_F(ApplicationStartUpTest, UnwritableDataFoldersAreToldOnceAndCaptureStartsTheFirstTime)
{
    MakeFile("blocked");
    setenv("XDG_DATA_HOME", mHome.Path("blocked/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", mHome.Path("blocked/config").c_str(), 1);
    NSUserDefaultsTestingReset();
    NDIRuntimeTesting runtime(std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin");
    ASSERT_TRUE(runtime.IsOpen());
    runtime.Reset();
    runtime.SetReceivers(0);
    RunOBS(4242);
    NSLogTestingCapture log;

    AppDelegate::initialize();
    IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000));
    mDelegate = LaunchedWithTheDeviceStored();
    ASSERT_TRUE(mDelegate);
    const DXUStatusItemControllerPtr controller = mDelegate->statusItemController();

    // A receiver at the placeholder: the next tick starts capture, which holds.
    runtime.SetReceivers(1);
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_TRUE(controller->active());
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_TRUE(controller->active());
    controller->setTerminating(true);
    controller->stopCapture(nullptr);

    const std::vector<std::string> lines = log.messages();
    const auto count = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count("capture started"), 1);
    const std::string settingsFile = mHome.Path("blocked/data/Velmora/Pontaro/Settings.json");
    EXPECT_EQ(count("The engine settings cannot be saved to " + settingsFile + ": " + strerror(ENOTDIR)), 1);
}

} // namespace

#pragma once

// A fresh engine manager for each test, in a home folder of its own, over a
// device layer and a recording layer that the test controls.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVObserver.h"
#include "engine/manager/KTAVDevicePlatformInterface.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVRecordingServicesInterface.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdlib.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

// Counts settings notifications and keeps the thread of the last one.
class KTAVTestSettingsListener : public KTAVSettingsNotificationInterface {
public:
    void NotifySettingsChanged(const KTAVEngineSettings& /*settings*/) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            thread = std::this_thread::get_id();
        }
        ++count;
    }
    std::thread::id Thread()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return thread;
    }
    std::atomic<int> count{0};
    std::mutex mutex;
    std::thread::id thread;
};

// A device observer subject that a test drives: its change properties are
// plain observer lists, told at once on the calling thread.
class KTAVFakeDeviceSubject final : public KTAVDeviceObserverSubjectInterface {
public:
    KTAVFakeDeviceSubject(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : mName(std::move(name)), mLog(std::move(log))
    {
    }

    KTAVResult Init() override { return mInitResult; }
    void Deinit() override {}
    KTAVResult AddObserver(KVObserver* observer, bool internal) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Observers(internal).push_back(observer);
        return KTAVResult::Ok;
    }
    KTAVResult RemoveObserver(KVObserver* observer, bool internal) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<KVObserver*>& list = Observers(internal);
        list.erase(std::remove(list.begin(), list.end(), observer), list.end());
        return KTAVResult::Ok;
    }
    void SetType(int32_t type) override { mSubjectType = type; }
    void NotifyObservers(bool internal) override
    {
        std::vector<KVObserver*> observers;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            observers = Observers(internal);
        }
        const std::string& property =
            internal ? kKTAVPropDeviceObserverChangeInternal : kKTAVPropDeviceObserverChange;
        KTAVPropertyKVPair pair(KVCPropertyTypeBool, property);
        pair.value.boolValue = true;
        for (KVObserver* observer : observers) {
            if (!internal && mLog)
                mLog->push_back("told by " + mName);
            observer->UpdateObserver(mName, pair);
        }
    }
    bool ProvidesSourceDescriptors() override { return !mSources.empty(); }
    std::vector<KTAVSourceDescriptor> GetSourceDescriptors() override { return mSources; }
    KTAVResult QueryFlag(bool& /*flag*/) override { return KTAVResult::ErrNotImplemented; }

    size_t ObserverCount(bool internal)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return Observers(internal).size();
    }

    const std::string mName;
    KTAVResult mInitResult = KTAVResult::Ok;
    std::vector<KTAVSourceDescriptor> mSources;

private:
    std::vector<KVObserver*>& Observers(bool internal) { return internal ? mInternal : mPublic; }

    std::shared_ptr<std::vector<std::string>> mLog;
    std::mutex mMutex;
    std::vector<KVObserver*> mInternal;
    std::vector<KVObserver*> mPublic;
};

// The device layer of a test: its lists and database are fields the test
// sets; the subjects it hands out are the ones it was given.
class KTAVFakeDevicePlatform final : public KTAVDevicePlatformInterface {
public:
    std::vector<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> MakeDeviceObserverSubjects() override
    {
        return {mSubjects.begin(), mSubjects.end()};
    }
    std::vector<KTAVSourceDescriptor> GetAVCaptureSourceDescriptors() override { return Copy(mCameras); }
    std::vector<KTAVSourceDescriptor> GetUSBSourceDescriptors() override { return Copy(mUSBDevices); }
    std::vector<KTAVSourceDescriptor> GetCoreAudioSourceDescriptors() override { return Copy(mMicrophones); }
    std::vector<KTAVSourceDescriptor> GetTestSourceDescriptors() override
    {
        return {KTAVSourceDescriptor(1, 4, "A/V Test Generator", "AVTESTGEN_1", ""),
                KTAVSourceDescriptor(1, 4, "A/V Test Generator (2)", "AVTESTGEN_2", "")};
    }
    bool CapabilitiesDatabaseHasEntries() override { return mHasEntries; }
    KTAVResult LoadCapabilitiesDatabase(const std::string& folder) override
    {
        mLoadedFolders.push_back(folder);
        if (mLoadResult.Succeeded())
            mHasEntries = true;
        return mLoadResult;
    }
    void SetAllowAllDevices(bool allow) override { mAllowAll = allow; }

    // Changes the devices present while other threads may list them.
    void SetUSBDevices(std::vector<KTAVSourceDescriptor> devices)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mUSBDevices = std::move(devices);
    }
    void SetCameras(std::vector<KTAVSourceDescriptor> devices)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCameras = std::move(devices);
    }

    std::vector<std::shared_ptr<KTAVFakeDeviceSubject>> mSubjects;
    std::vector<KTAVSourceDescriptor> mMicrophones;
    bool mHasEntries = false;
    KTAVResult mLoadResult = KTAVResult::Ok;
    std::vector<std::string> mLoadedFolders;
    bool mAllowAll = false;

private:
    std::vector<KTAVSourceDescriptor> Copy(const std::vector<KTAVSourceDescriptor>& list)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return list;
    }

    std::mutex mMutex;
    std::vector<KTAVSourceDescriptor> mCameras;
    std::vector<KTAVSourceDescriptor> mUSBDevices;
};

// The recording layer of a test: the file player's entry and the folder its
// monitor watches.
class KTAVFakeRecordingServices final : public KTAVRecordingServicesInterface {
public:
    std::vector<KTAVSourceDescriptor> GetFilePlayerSourceDescriptors() override
    {
        return {KTAVSourceDescriptor(12, 1, "File Player", "", "")};
    }
    KTAVResult StartRecordingFileMonitor(const std::string& folder) override
    {
        mMonitoredFolder = folder;
        return KTAVResult::Ok;
    }
    KTAVResult StopRecordingFileMonitor() override
    {
        mMonitoredFolder.clear();
        return KTAVResult::Ok;
    }
    KTAVResult StartRecordingConversion(const std::string& /*folder*/) override { return KTAVResult::Ok; }
    KTAVResult StopRecordingConversion() override { return KTAVResult::Ok; }

    std::string mMonitoredFolder;
};

// The manager torn down and reset before and after each test, with HOME and
// the data folders in a temporary folder, the software GPU's default device
// and the main bundle's resources beside the test program, unless the test
// puts them elsewhere.
class KTAVManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        unsetenv("PONTARO_MAIN_BUNDLE_RESOURCES");
        mPreviousDevices = KTAVDevicePlatformInterface::Install(&mDevices);
        mPreviousRecording = KTAVRecordingServicesInterface::Install(&mRecording);
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override
    {
        KTAVManagerTesting::TearDownAndReset();
        MTLSoftwareGPUTesting::UseDefaultDevices();
        KTAVDevicePlatformInterface::Install(mPreviousDevices);
        KTAVRecordingServicesInterface::Install(mPreviousRecording);
    }

    // The main bundle's resources in the test's "bundle" folder, which is
    // empty until the test fills it.
    void UseTestBundle()
    {
        mkdir(mHome.Path("bundle").c_str(), 0755);
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", mHome.Path("bundle").c_str(), 1);
    }

    // A subject of the device layer, in the order added.
    std::shared_ptr<KTAVFakeDeviceSubject> AddSubject(const std::string& name)
    {
        auto subject = std::make_shared<KTAVFakeDeviceSubject>(name, mLog);
        mDevices.mSubjects.push_back(subject);
        return subject;
    }

    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "PONTARO_MAIN_BUNDLE_RESOURCES"};
    CTestTemporaryFolder mHome{"manager"};
    KTAVManager* mManager = KTAVManager::GetInstance();
    KTAVFakeDevicePlatform mDevices;
    KTAVFakeRecordingServices mRecording;
    // What happened, in order: outside notifications, de-initialisations.
    std::shared_ptr<std::vector<std::string>> mLog = std::make_shared<std::vector<std::string>>();

private:
    KTAVDevicePlatformInterface* mPreviousDevices = nullptr;
    KTAVRecordingServicesInterface* mPreviousRecording = nullptr;
};

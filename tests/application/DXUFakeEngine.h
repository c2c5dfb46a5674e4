#pragma once

// The engine as the application tests see it: a settable list of capture
// devices, a settings store that answers "no change" for equal settings,
// listeners told on the calling thread or on a new thread per change, and a
// device-change subject. Its NDI sink is a real engine unit with the
// properties the application writes.

#include "application/EngineFacade.h"
#include "tests/support/KTAVTestUnits.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A sink unit with "Corvane Should Reset", "Corvane Connections" and the
// placeholder picture's size and bytes; it notes the order of the writes.
class DXUFakeNDISink : public KTAVTestSink {
public:
    DXUFakeNDISink();
    static const KVCMap* GetPropertyList();

    void SetShouldReset(bool reset) { mShouldReset = reset; ++mResets; }
    bool GetShouldReset() const { return mShouldReset; }
    int64_t GetConnections() const { return mConnections; }
    void SetPlaceholderWidth(int64_t width) { mPlaceholderWidth = width; mWrites.push_back("width"); }
    int64_t GetPlaceholderWidth() const { return mPlaceholderWidth; }
    void SetPlaceholderHeight(int64_t height) { mPlaceholderHeight = height; mWrites.push_back("height"); }
    int64_t GetPlaceholderHeight() const { return mPlaceholderHeight; }
    void SetPlaceholderBitmap(const std::vector<uint8_t>& bytes) { mPlaceholder = bytes; mWrites.push_back("bitmap"); }
    std::vector<uint8_t> GetPlaceholderBitmap() const { return mPlaceholder; }

    bool mShouldReset = false;
    int mResets = 0;
    std::atomic<int64_t> mConnections{0};
    int64_t mPlaceholderWidth = 0;
    int64_t mPlaceholderHeight = 0;
    std::vector<uint8_t> mPlaceholder;
    std::vector<std::string> mWrites;
};

// The capture source of the fake pipeline, with the connection state and
// error a capture device reports.
class DXUFakeCaptureSource : public KTAVTestUnitBase<KTAVSource> {
public:
    DXUFakeCaptureSource();
    KTAVResult Init() override { return InitPins(); }
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return true; }
    static const KVCMap* GetPropertyList();

    void SetConnectionValid(bool valid) { mConnectionValid = valid; }
    bool GetConnectionValid() const { return mConnectionValid; }
    void SetDeviceError(int64_t error) { mDeviceError = error; }
    std::string GetDevicePath() const { return mDevicePath; }
    int64_t GetDeviceError() const { return mDeviceError; }

    bool mConnectionValid = true;
    int64_t mDeviceError = 0;
    std::string mDevicePath;
};

class DXUFakeEngine : public EngineFacade {
public:
    ~DXUFakeEngine() override;

    // Test side.
    void AddDevice(const std::string& title, const std::string& path, int32_t deviceType = 11);
    void RemoveDevice(const std::string& path);
    // Tells every device observer, once per subject, on this thread or on a
    // new one.
    void TellDeviceChange(bool onNewThread);
    // Waits for every notification thread started so far.
    void JoinNotificationThreads();
    std::vector<std::string> Calls() const;
    size_t DeviceObserverCount() const;
    size_t SettingsListenerCount() const;
    std::vector<KTAVEngineSettings> SavedSettings() const;
    void SetSettingsDirectly(const KTAVEngineSettings& settings);

    bool mInitialized = false;
    bool mHasDeviceChangeHandler = true;
    // Listeners told on a new thread when the caller asks for one.
    bool mHonourNewThread = false;
    int mSubjects = 1;
    std::optional<KTAVResult> mNDIResult;
    // What InitPipeline answers, and whether its pipeline gets an NDI sink.
    KTAVResult mInitPipelineResult{KTAVResult::Ok};
    bool mPipelineHasNDISink = true;
    // The running pipeline's units; empty while none runs.
    KTAVUnitPtr mPipeline;
    std::shared_ptr<DXUFakeCaptureSource> mMainSource;
    std::shared_ptr<DXUFakeNDISink> mNDISink;
    // What FindSource answers when no pipeline runs (tests of the
    // preferences set it to a source that captures a device).
    std::shared_ptr<DXUFakeCaptureSource> mCapturingSource;
    // Told "start" when a pipeline is made and "stop" when it is stopped.
    std::function<void(const std::string& what)> mOnCapture;
    // Told when the registered pipelines are asked for.
    std::function<void()> mOnPipelineDescriptors;

    // EngineFacade.
    void SetApplicationNames(const std::string& applicationName, const std::string& displayName,
                             const std::string& thirdName) override;
    bool IsManagerInitialized() override;
    KTAVResult InitManager() override;
    std::string GetApplicationSupportFolder(bool create) override;
    std::string GetMoviesFolder(bool create) override;
    KTAVResult LoadEngineSettings(const std::string& folder) override;
    KTAVEngineSettings GetEngineSettings() override;
    KTAVResult SetEngineSettings(const KTAVEngineSettings& settings, bool notifyOnNewThread, bool save) override;
    void AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler) override;
    void RemoveSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler) override;
    std::vector<KTAVSourceDescriptor> GetAvailableSources(int32_t deviceType, int32_t usageType,
                                                          bool rebuild) override;
    bool HasDeviceChangeHandler() override;
    void AddDeviceChangeObserver(KVObserver* observer) override;
    void RemoveDeviceChangeObserver(KVObserver* observer) override;
    KTAVResult LoadAndUnloadNDIRuntime() override;
    KTAVResult InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs, int32_t mainSourceType) override;
    void StartNDIOutput() override;
    void StopNDIOutput() override;
    void StopPreviewPipeline() override;
    std::vector<KTAVUnitDescriptor> GetPipelineDescriptors() override;
    KTAVUnitPtr FindUnitByID(const std::string& objectID) override;
    KTAVSourceDescriptor GetMainSourceDescriptor(const std::string& pipelineID) override;
    KTAVResult FindSource(int32_t sourceType, int32_t subType, KTAVUnitPtr& unit) override;
    KTAVUnitPtr FindNDISink() override;

private:
    void Note(const std::string& call);
    void TellListeners(const KTAVEngineSettings& settings);

    mutable std::mutex mMutex;
    // Held while observers or listeners are told; removing one waits for it,
    // as the engine's subjects do.
    std::recursive_mutex mTellMutex;
    std::vector<std::string> mCalls;
    std::vector<KTAVSourceDescriptor> mSources;
    KTAVEngineSettings mSettings;
    std::vector<KTAVEngineSettings> mSaved;
    std::vector<std::shared_ptr<KTAVSettingsNotificationInterface>> mListeners;
    std::vector<KVObserver*> mDeviceObservers;
    std::vector<std::thread> mThreads;
};

#pragma once

// The restart helper's surroundings for tests: a fresh engine manager with a
// preview pipeline and a capture source that belongs to it, and restart
// steps that record what they were asked instead of recording anything.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/recording/KTAVRecordingRestartHelper.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestUnits.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A metadata record told apart by its title.
inline KTAV_Recording::KTAVRecordingMetaData Titled(const std::string& title)
{
    KTAV_Recording::KTAVRecordingMetaData metadata;
    metadata.mContent.mTitle = title;
    return metadata;
}

// A capture source whose signal can change, as a device thread reports it.
class CRestartTestSource final : public KTAVTestSource {
public:
    explicit CRestartTestSource(const std::string& name)
        : KTAVTestSource(name)
    {
    }
    // Tells the observers of "Video: Is HDR", as the source does when its signal changes.
    void ReportHDRChange()
    {
        KTAVPropertyKVPair pair(KVCPropertyTypeBool, kKTAVPropVideoIsHDR);
        pair.value.boolValue = true;
        NotifyPropertyChanged(pair);
    }
};

// Records every restart step in order. A stop can be held until the test
// lets it go, so that a second change arrives while a restart runs.
class CRecordedRestartOperations final : public KTAVRecordingRestartOperations {
public:
    void StopRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata, bool timeshiftWasRunning) override
    {
        Add("StopRecording:" + std::string(timeshiftWasRunning ? "timeshift" : "plain") + ":"
            + metadata.mContent.mTitle);
        std::unique_lock<std::mutex> lock(mMutex);
        if (mHoldStop) {
            mStopHeld = true;
            mCondition.notify_all();
            mCondition.wait(lock, [this] { return !mHoldStop; });
        }
    }
    KTAVResult StartRecording(const std::vector<KTAVSourceDescriptor>& sources, const std::string& name,
                              const KTAV_Recording::KTAVRecordingMetaData& metadata) override
    {
        std::string ids;
        for (const KTAVSourceDescriptor& source : sources)
            ids += source.mID + ",";
        Add("StartRecording:" + ids + ":" + name + ":" + metadata.mContent.mTitle);
        std::lock_guard<std::mutex> lock(mMutex);
        return mStartResult;
    }
    KTAVResult StopTimeshift(const std::string& reason) override
    {
        Add("StopTimeshift:" + reason);
        return KTAVResult::Ok;
    }
    KTAVResult StartTimeshift() override
    {
        Add("StartTimeshift");
        return KTAVResult::Ok;
    }
    void Pause(int64_t microseconds) override { Add("Pause:" + std::to_string(microseconds)); }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    void SetStartResult(KTAVResult result)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStartResult = result;
    }
    void HoldStops()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHoldStop = true;
    }
    void WaitUntilStopHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return mStopHeld; });
    }
    void ReleaseStops()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHoldStop = false;
        mCondition.notify_all();
    }

private:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }

    std::mutex mMutex;
    std::condition_variable mCondition;
    std::vector<std::string> mCalls;
    KTAVResult mStartResult{KTAVResult::Ok};
    bool mHoldStop = false;
    bool mStopHeld = false;
};

class RecordingRestartFixture : public KTAVManagerTest {
protected:
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        mPipeline = std::make_shared<KTAVTestPipeline>(1);
        mManager->AddPipeline(mPipeline);
        mSource = AddSource("Camera", mPipeline);
        mHelper = std::make_shared<KTAVRecordingRestartHelper>();
        mHelper->SetManager(mManager);
        mHelper->SetOperations(mOperations);
    }
    void TearDown() override
    {
        mHelper.reset();
        for (const KTAVUnitPtr& unit : mUnits)
            mManager->ReleaseUnit(unit);
        mManager->RemovePipeline(mPipeline);
        mPipeline.reset();
        KTAVManagerTest::TearDown();
    }

    std::shared_ptr<CRestartTestSource> AddSource(const std::string& name, const KTAVUnitPtr& owner)
    {
        auto source = std::make_shared<CRestartTestSource>(name);
        if (owner)
            source->SetOwner(owner);
        mManager->RegisterUnit(source);
        mUnits.push_back(source);
        return source;
    }

    KTAVSourceDescriptor Describe(const KTAVUnitPtr& unit)
    {
        KTAVSourceDescriptor descriptor;
        descriptor.mID = unit->GetObjectID();
        descriptor.mName = unit->GetFriendlyName();
        return descriptor;
    }

    // A signal change of the unit as its device thread reports it.
    void Change(const KTAVUnitPtr& unit, const std::string& property = kKTAVPropDeviceSignalFrameRate)
    {
        KTAVPropertyKVPair pair(KVCPropertyTypeDouble, property);
        pair.value.doubleValue = 50.0;
        mHelper->UpdateObserver(unit->GetObjectID(), pair, nullptr);
    }

    // Waits until every task posted so far has run.
    void Drain()
    {
        std::promise<void> done;
        mHelper->Post([&done] { done.set_value(); });
        done.get_future().wait();
    }

    std::shared_ptr<KTAVTestPipeline> mPipeline;
    std::shared_ptr<CRestartTestSource> mSource;
    std::shared_ptr<CRecordedRestartOperations> mOperations = std::make_shared<CRecordedRestartOperations>();
    std::shared_ptr<KTAVRecordingRestartHelper> mHelper;
    std::vector<KTAVUnitPtr> mUnits;
};

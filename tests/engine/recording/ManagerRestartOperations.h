#pragma once

// The engine's restart steps through the manager, with the restart pause
// passing at once and added up, so a test can see it was asked for.

#include "engine/manager/KTAVManager.h"
#include "engine/recording/KTAVRecordingRestartHelper.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CManagerRestartWithoutPause final : public KTAVRecordingRestartOperations {
public:
    void StopRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata, bool timeshiftWasRunning) override
    {
        KTAVManager::GetInstance()->StopRecordingInternal("", timeshiftWasRunning, metadata, true);
    }
    KTAVResult StartRecording(const std::vector<KTAVSourceDescriptor>& sources, const std::string& name,
                              const KTAV_Recording::KTAVRecordingMetaData& metadata) override
    {
        return KTAVManager::GetInstance()->StartRecordingInternal(sources, 1, name, metadata, true);
    }
    KTAVResult StopTimeshift(const std::string& reason) override
    {
        return KTAVManager::GetInstance()->StopTimeshift(reason, true);
    }
    KTAVResult StartTimeshift() override { return KTAVManager::GetInstance()->StartTimeshift(); }
    void Pause(int64_t microseconds) override { mPaused += microseconds; }
    std::atomic<int64_t> mPaused{0};
};

/*
 * Gives the engine manager one process-wide place to reach the recording control. Install swaps a
 * pointer in an atomic variable, and Get returns the object behind it or a built-in idle one, so
 * callers always receive a usable reference and need no null check.
 */
#include "engine/manager/KTAVRecordingControlInterface.h"

#include <atomic>

namespace {

// Without a recording layer: nothing records.
class NoRecordingControl final : public KTAVRecordingControlInterface {
public:
    // The two timeshift recording calls are not overridden in this class, because their defaults
    // in the interface already behave as idle.
    KTAVResult StartRecordingInternal(const std::vector<KTAVSourceDescriptor>& /*sources*/, int32_t /*type*/,
                                      const std::string& /*name*/,
                                      const KTAV_Recording::KTAVRecordingMetaData& /*metadata*/,
                                      bool /*isRestart*/) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    void StopRecordingInternal(const std::string& /*recordingID*/, bool /*timeshiftWasRunning*/,
                               const KTAV_Recording::KTAVRecordingMetaData& /*metadata*/, bool /*isRestart*/) override
    {
    }
    KTAVResult AddLiveCommentarySource() override { return KTAVResult::ErrNotImplemented; }
    KTAVResult AddRecorderForSources(const std::vector<KTAVSourceDescriptor>& /*sources*/, int32_t /*type*/,
                                     int32_t /*clipContentType*/) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    KTAVResult StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData& /*metadata*/) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    void ScheduleRecordingThumbnail(const KTAVUnitPtr& /*pipeline*/, int64_t /*delayMs*/) override {}
    // The empty path and the zero start time below are the interface's own values for no running
    // recording, so callers need no special case.
    std::string GetCurrentRecordingFullPath() const override { return {}; }
    int64_t GetRecordingStartTime() const override { return 0; }
    void ReportRecordingWriteFailure(const std::string& /*path*/, const std::string& /*error*/) override {}
    void SetTimeshiftStarting(bool /*starting*/) override {}
    bool HasTimeshiftEntry() override { return false; }
    KTAVResult RegisterTimeshiftRecording(const KTAV_Recording::KTAVRecordingMetaData& /*metadata*/) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    void RemoveRestartObservers() override {}
};

// Holds a plain pointer and owns nothing; the installer keeps the object alive.
std::atomic<KTAVRecordingControlInterface*> sInstalled{nullptr};

} // namespace

KTAVRecordingControlInterface& KTAVRecordingControlInterface::Get()
{
    // Built on the first call and kept until the program ends, so a reference to it stays valid.
    static NoRecordingControl sNone;
    KTAVRecordingControlInterface* installed = sInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sNone;
}

// The acquire-release exchange pairs with the acquire load in Get: a thread that sees the new
// pointer also sees the object as constructed before installation.
KTAVRecordingControlInterface* KTAVRecordingControlInterface::Install(KTAVRecordingControlInterface* control)
{
    return sInstalled.exchange(control, std::memory_order_acq_rel);
}

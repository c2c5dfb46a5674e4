/*
 * Keeps the process-wide pointer to the recording services and falls back to an idle object while
 * it is null. Get reads the pointer anew on each call, so a later Install takes effect at the next
 * Get.
 */
#include "engine/manager/KTAVRecordingServicesInterface.h"

#include <atomic>

namespace {

// Without a recording layer: no file player, nothing to watch or convert.
class NoRecordingLayer final : public KTAVRecordingServicesInterface {
public:
    std::vector<KTAVSourceDescriptor> GetFilePlayerSourceDescriptors() override { return {}; }
    // The idle monitor and conversion calls report success without a change, so a caller does not
    // take the absent layer for a failure.
    KTAVResult StartRecordingFileMonitor(const std::string& /*folder*/) override { return KTAVResult::OkNoDataChanged; }
    KTAVResult StopRecordingFileMonitor() override { return KTAVResult::OkNoDataChanged; }
    KTAVResult StartRecordingConversion(const std::string& /*folder*/) override { return KTAVResult::OkNoDataChanged; }
    KTAVResult StopRecordingConversion() override { return KTAVResult::OkNoDataChanged; }
};

std::atomic<KTAVRecordingServicesInterface*> sInstalled{nullptr};

} // namespace

KTAVRecordingServicesInterface& KTAVRecordingServicesInterface::Get()
{
    static NoRecordingLayer sNone;
    KTAVRecordingServicesInterface* installed = sInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sNone;
}

// Exchanging in one step means that two concurrent installers each get back a different
// predecessor.
KTAVRecordingServicesInterface* KTAVRecordingServicesInterface::Install(KTAVRecordingServicesInterface* services)
{
    return sInstalled.exchange(services, std::memory_order_acq_rel);
}

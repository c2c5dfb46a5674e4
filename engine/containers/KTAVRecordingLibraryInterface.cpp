/*
 * Keeps one process-wide library pointer and falls back to a do-nothing object, so callers of Get
 * need no null check.
 */
#include "engine/containers/KTAVRecordingLibraryInterface.h"

#include <atomic>

namespace {

class NoLibrary final : public KTAVRecordingLibraryInterface {
public:
    void SetLibraryDirtyDelayed(bool, int32_t) override {}
};

std::atomic<KTAVRecordingLibraryInterface*> sInstalled{nullptr};

}  // namespace

KTAVRecordingLibraryInterface& KTAVRecordingLibraryInterface::Get() {
    static NoLibrary sNone;
    // Pairs with the release store in Install, so a caller sees the library fully constructed.
    KTAVRecordingLibraryInterface* installed = sInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sNone;
}

void KTAVRecordingLibraryInterface::Install(KTAVRecordingLibraryInterface* library) {
    sInstalled.store(library, std::memory_order_release);
}

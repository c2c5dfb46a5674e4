// Re-initialisation of a unit in place, synchronously or on a thread.

#include "engine/core/KVCMap.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "engine/units/KTAVUnitStateGuard.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThread.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The thread's argument is a heap copy of a shared reference, so the unit
// stays alive until its re-initialisation is over.
int64_t ReinitThreadProc(void* user)
{
    std::unique_ptr<KTAVUnitPtr> unit(static_cast<KTAVUnitPtr*>(user));
    if (!unit || !*unit)
        return 0;
    if (!(*unit)->Reinit().Succeeded())
        KTAVAssertionFailed();
    return 0;
}

} // namespace

KTAVResult KTAVUnit::Reinit()
{
    KTAVUnitStateGuard guard(KTAVUnitStatePaused, GetSelf(), true);

    std::vector<KTAVUnitOutputPin::ReceiverList> receivers;
    receivers.reserve(static_cast<size_t>(std::max(mNumOutputPins, 0)));
    for (int index = 0; index < mNumOutputPins; ++index) {
        std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(index);
        receivers.push_back(pin ? pin->GetReceivers() : KTAVUnitOutputPin::ReceiverList());
    }

    std::vector<std::pair<KVCProperty*, KVOList>> observers;
    if (const KVCMap* map = GetPropertyMap()) {
        for (const auto& [name, property] : *map) {
            if (property == nullptr)
                continue;
            property->Lock();
            observers.emplace_back(property, property->GetObservers());
            property->Unlock();
        }
    }

    Deinit();
    KTAVResult result = Init();

    for (int index = 0; index < mNumOutputPins; ++index) {
        std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(index);
        if (!pin)
            continue;
        // A receiver that has gone keeps an empty entry, which delivery skips.
        for (const auto& entry : receivers[static_cast<size_t>(index)])
            pin->AddReceiver(entry.lock());
    }

    for (auto& [property, list] : observers) {
        property->Lock();
        for (const KVOItem& item : list)
            property->AddObserver(item);
        property->Unlock();
    }
    return result;
}

bool KTAVUnit::ReinitAsync()
{
    KTAVUnitPtr self = GetSelf();
    if (!self) {
        // Nothing could keep a unit alive that no shared reference holds.
        KTAVAssertionFailed();
        return false;
    }
    auto held = std::make_unique<KTAVUnitPtr>(std::move(self));
    auto* thread = new CNoxThread(true);
    if (!thread->Start(&ReinitThreadProc, held.get(), nullptr)) {
        delete thread;
        return false;
    }
    held.release();
    return true;
}

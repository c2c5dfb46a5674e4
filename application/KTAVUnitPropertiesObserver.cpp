#include "application/KTAVUnitPropertiesObserver.h"

#include "application/DXUStatusItemController.h"
#include "platform/dispatch/Dispatch.h"

void KTAVUnitPropertiesObserver::UpdateObserver(const std::string& key, KTAVPropertyKVPair pair,
                                                KVCProperty* property)
{
    // On the engine's thread: hand the change to the main queue, keeping this
    // observer (and so the controller) alive until it has been told.
    std::shared_ptr<KTAVUnitPropertiesObserver> self = shared_from_this();
    dispatch_async(dispatch_get_main_queue(), [self, key, property, pair] {
        self->mController->unitPropertiesDidChange(key, property, pair);
    });
}

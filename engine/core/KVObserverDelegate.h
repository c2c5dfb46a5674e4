#pragma once

#include "engine/core/KVObserver.h"

#include <functional>
#include <string>

// An observer that forwards each change to a function, for observers that
// are not engine objects. The owner sets the function and the context before
// it registers the delegate; without a function a change does nothing.
class KVObserverDelegate : public KVObserver {
public:
    using Callback = std::function<void(void* context, const std::string& key, KTAVPropertyKVPair pair,
                                        KVCProperty* property)>;

    using KVObserver::UpdateObserver;
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;

    Callback mCallbackLambda;
    void* mCallbackContext = nullptr;
};

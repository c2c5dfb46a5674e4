#pragma once

#include "engine/core/KVObserver.h"

#include <memory>

class DXUStatusItemController;

// Watches the main capture source's properties for the status item
// controller: each change is posted to the main queue, and the controller
// hears of it there. The controller holds the only lasting reference; the
// source's observer entries hold it weakly.
class KTAVUnitPropertiesObserver : public KVObserver, public std::enable_shared_from_this<KTAVUnitPropertiesObserver> {
public:
    explicit KTAVUnitPropertiesObserver(std::shared_ptr<DXUStatusItemController> controller)
        : mController(std::move(controller))
    {
    }

    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override;
    using KVObserver::UpdateObserver;

private:
    std::shared_ptr<DXUStatusItemController> mController;
};

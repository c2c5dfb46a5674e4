#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"
#include "engine/units/KTAVPinQueueMode.h"
#include "engine/units/KTAVUnitState.h"

#include <memory>

class KTAVMediaBufferDelegate;

// The life-cycle and buffer entry points of a unit. KTAVUnit implements each
// with its virtual operation of the same name, so a call through this
// interface runs the unit kind's override.
class KTAVUnitInterface {
public:
    virtual ~KTAVUnitInterface() = default;

    virtual KTAVResult Init() = 0;
    virtual KTAVResult CreatePins(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) = 0;
    virtual void Deinit() = 0;
    virtual void StoreUnitState(KTAVUnitState state) = 0;
    virtual bool IsInitialized() const = 0;
    virtual KTAVUnitState GetUnitState() const = 0;
    virtual KTAVResult SetUnitState(KTAVUnitState state) = 0;
    virtual KTAVResult WriteBuffer(KTAVMediaBufferPtr buffer) = 0;
    virtual KTAVResult WriteBufferToInputPin(int index, KTAVMediaBufferPtr buffer) = 0;
    virtual KTAVResult ConnectOutputPin(int index, std::shared_ptr<KTAVMediaBufferDelegate> receiver) = 0;
    virtual KTAVResult DisconnectOutputPin(int index, std::shared_ptr<KTAVMediaBufferDelegate> receiver) = 0;
};

#pragma once

#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/support/KTAVTestMediaBuffer.h"
#include "tests/support/KTAVTestReceiver.h"

#include <map>
#include <memory>
#include <utility>

// Drives one unit the way a graph would: makes it, initialises it, feeds its
// input pins, collects what its output pins deliver and steps its state. The
// unit is deinitialised when the harness goes.
//
//   KTAVUnitHarness<KTAVTestFilter> scaler("Scaler");
//   scaler.Init();
//   auto& out = scaler.Collect(0);
//   scaler.Feed(0, 7);                      // buffer with serial 7
//   out.WaitFor(1);
template <class Unit>
class KTAVUnitHarness {
public:
    template <class... Args>
    explicit KTAVUnitHarness(Args&&... args)
        : mUnit(std::make_shared<Unit>(std::forward<Args>(args)...))
    {
    }
    // Deinit also covers units whose Init made pins but stored no state.
    ~KTAVUnitHarness() { mUnit->Deinit(); }
    KTAVUnitHarness(const KTAVUnitHarness&) = delete;
    KTAVUnitHarness& operator=(const KTAVUnitHarness&) = delete;

    Unit* operator->() const { return mUnit.get(); }
    Unit& operator*() const { return *mUnit; }
    const std::shared_ptr<Unit>& Ptr() const { return mUnit; }

    KTAVResult Init() { return mUnit->Init(); }
    KTAVResult Run() { return mUnit->SetUnitState(KTAVUnitStateRunning); }
    KTAVResult Pause() { return mUnit->SetUnitState(KTAVUnitStatePaused); }
    void Deinit() { mUnit->Deinit(); }

    // Writes a buffer to an input pin.
    KTAVResult Write(int inputPin, KTAVMediaBufferPtr buffer)
    {
        return mUnit->WriteBufferToInputPin(inputPin, std::move(buffer));
    }
    // Writes a test buffer with this serial, time stamp and duration.
    KTAVResult Feed(int inputPin, int64_t serial, int64_t timestampUs = 0, int64_t durationUs = 0)
    {
        return Write(inputPin, KTAVTestMediaBuffer::Make(serial, timestampUs, durationUs));
    }

    // A receiver connected to an output pin (made and connected on the
    // first call for that pin; the unit must be initialised).
    KTAVTestReceiver& Collect(int outputPin)
    {
        auto& receiver = mCollectors[outputPin];
        if (!receiver) {
            receiver = std::make_shared<KTAVTestReceiver>(mUnit->GetFriendlyName() + " collector " +
                                                          std::to_string(outputPin));
            mUnit->ConnectOutputPin(outputPin, receiver);
        }
        return *receiver;
    }

    std::shared_ptr<KTAVUnitInputPin> In(int index) const { return mUnit->GetInputPin(index); }
    std::shared_ptr<KTAVUnitOutputPin> Out(int index) const { return mUnit->GetOutputPin(index); }

private:
    std::shared_ptr<Unit> mUnit;
    std::map<int, std::shared_ptr<KTAVTestReceiver>> mCollectors;
};

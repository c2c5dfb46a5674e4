#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVObject.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/units/KTAVPinQueueMode.h"
#include "engine/units/KTAVUnitInterface.h"
#include "engine/units/KTAVUnitState.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class KTAVMediaBufferDelegate;
class KTAVUnitInputPin;
class KTAVUnitOutputPin;

// The base of every node of the unit graph. A unit has a state that it
// passes on to the children it owns (sources first when starting, last when
// pausing), a weak reference to its owner, numbered input and output pins
// made at initialisation, and the unit properties ("Unit Pause State", the
// pin read-outs, the pin-statistics commands). Units are always held by
// KTAVUnitPtr.
//
// A concrete unit overrides Init (calling its kind's Init, then storing
// Paused) and InputMediaBufferReceived when it takes buffers on input pins.
class KTAVUnit : public KTAVObject, public KTAVUnitInterface {
public:
    // A null map selects the unit's own (GetPropertyList). The unit starts
    // Uninitialized, without owner, children or pins.
    KTAVUnit(const std::string& friendlyName, const KVCMap* properties, int numInputPins, int numOutputPins);
    // Does not call Deinit.
    ~KTAVUnit() override;

    // Passed to every pin's queue.
    virtual void SetVerboseLogging(bool verbose);
    virtual bool GetVerboseLogging() const;
    // Passed to the queues of every pin that has one.
    virtual void SetPreserveBuffer(bool preserve);
    virtual bool GetPreserveBuffer() const;
    // The frame rate of input pin 0's queue; -1 without that pin or before
    // its first buffer.
    virtual double GetInputPin0Framerate() const;
    virtual std::string GetOutputPin0ConnectedTo() const;
    virtual std::string GetOutputPin1ConnectedTo() const;
    virtual std::string GetOutputPin2ConnectedTo() const;
    // The name of the first receiver of an output pin; "(no pin)" or
    // "(no receiver)".
    virtual std::string GetOutputPinConnectedTo(int index) const;
    // Paused for true, Running for false.
    virtual void SetPauseState(bool paused);
    virtual bool GetPauseState() const;

    // Makes the pins: Threaded inputs, Passthrough outputs. Leaves the state.
    KTAVResult Init() override;
    // Makes and starts the configured number of input and output pins.
    // ErrInvalidParameter, with no pin made, for a threaded output mode.
    KTAVResult CreatePins(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    // Uninitialized; releases and drops the pins; deinitialises the children,
    // removing those it owns from the engine manager.
    void Deinit() override;
    KTAVUnitState GetUnitState() const override;
    // Sets every child (sources, sinks, other filters, then the processor;
    // the reverse for Paused), then stores the state. ErrNotInitialized
    // before Init, OkNoDataChanged for the current state, else Ok: a child
    // that fails is logged and skipped.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    // The state alone; children and pins untouched.
    void StoreUnitState(KTAVUnitState state) override;
    bool IsInitialized() const override;
    virtual void SetOwner(const KTAVUnitPtr& owner);
    KTAVResult WriteBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult WriteBufferToInputPin(int index, KTAVMediaBufferPtr buffer) override;
    KTAVResult ConnectOutputPin(int index, std::shared_ptr<KTAVMediaBufferDelegate> receiver) override;
    KTAVResult DisconnectOutputPin(int index, std::shared_ptr<KTAVMediaBufferDelegate> receiver) override;
    // Tears the unit down and builds it again (Deinit, Init) while paused;
    // the receivers of its output pins and the observers of its properties
    // are kept, and the state from before comes back. Answers Init's result.
    virtual KTAVResult Reinit();
    // Reinit on a short-lived thread of its own, which holds the unit until
    // it is done. True when the thread was started.
    virtual bool ReinitAsync();
    virtual KTAVResult WriteBufferToOutputPin(int index, KTAVMediaBufferPtr buffer);
    // Called by an input pin for each buffer that reaches the unit, on the
    // writer's thread or the pin's worker thread. The base answers
    // ErrNotImplemented.
    virtual KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                                KTAVMediaBufferPtr buffer);

    // Empty for an index outside the pins.
    std::shared_ptr<KTAVUnitInputPin> GetInputPin(int index) const;
    std::shared_ptr<KTAVUnitOutputPin> GetOutputPin(int index) const;
    int GetNumInputPins() const { return mNumInputPins; }
    int GetNumOutputPins() const { return mNumOutputPins; }

    // "(not owned)" without a live owner.
    std::string GetOwnerName() const;
    std::string GetOwnerID() const;
    KTAVUnitPtr GetOwner() const { return mOwner.lock(); }
    // The owner reference is set and the owner still exists.
    bool HasOwner() const { return !mOwner.expired(); }
    // Searches the whole chain of owners upwards.
    bool IsOwnedBy(const KTAVUnitPtr& unit) const;
    bool IsOwnedByID(const std::string& id) const;
    bool IsDirectlyOwnedBy(const KTAVUnitPtr& unit) const;
    void AddChildUnit(const KTAVUnitPtr& child);
    // Takes every entry of child out of the child list; true when there was one.
    bool RemoveChildUnit(const KTAVUnitPtr& child);
    bool HasChildWithID(const std::string& id) const;
    std::list<KTAVUnitPtr> GetChildUnits() const;

    // Set by the code that creates the unit; compared by the engine
    // manager's lookups.
    std::string GetLookupName() const;
    void SetLookupName(const std::string& name);

    // The two command setters; with false nothing happens.
    void DumpPinStatistics(bool run);
    void ResetPinStatistics(bool run);

    // The object's properties plus the unit's nine.
    static const KVCMap* GetPropertyList();

protected:
    // This unit by shared reference; empty while it is not held by one.
    KTAVUnitPtr GetSelf();

    // Whether child's owner reference names this unit, also while this unit
    // is being destroyed (its own references are gone by then).
    bool IsOwnerOf(const KTAVUnit& child) const;

private:
    // Calls f with every input pin, then every output pin (possibly null),
    // each list under its own lock.
    template <typename F>
    void ForEachPin(F&& f) const;

    mutable CNoxThreadMutex mChildMutex{true};
    std::list<KTAVUnitPtr> mChildren;
    std::atomic<int32_t> mState{KTAVUnitStateUninitialized};
    mutable CNoxThreadMutex mLookupNameMutex{false};
    std::string mLookupName;
    std::weak_ptr<KTAVUnit> mOwner;
    mutable CNoxThreadMutex mInputPinMutex{true};
    std::vector<std::shared_ptr<KTAVUnitInputPin>> mInputPins;
    mutable CNoxThreadMutex mOutputPinMutex{true};
    std::vector<std::shared_ptr<KTAVUnitOutputPin>> mOutputPins;
    std::atomic<bool> mVerboseLogging{false};
    std::atomic<bool> mPreserveBuffer{false};
    const int32_t mNumInputPins;
    const int32_t mNumOutputPins;
};

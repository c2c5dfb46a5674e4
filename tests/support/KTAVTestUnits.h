#pragma once

// Small concrete units for tests: each records the state changes that reach
// it (into a log the test may share between units), can be told to refuse
// them, records what its input pins deliver, and initialises with the pin
// modes the test chooses (or its kind's defaults) before storing Paused.

#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/support/KTAVTestReceiver.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The order in which state changes reached units: "<unit name>:<state name>".
class KTAVTestEventLog {
public:
    void Add(const std::string& event);
    std::vector<std::string> Events();
    void Clear();

private:
    std::mutex mMutex;
    std::vector<std::string> mEvents;
};

template <class Base>
class KTAVTestUnitBase : public Base {
public:
    template <class... Args>
    explicit KTAVTestUnitBase(Args&&... args)
        : Base(std::forward<Args>(args)...)
    {
    }

    void SetEventLog(std::shared_ptr<KTAVTestEventLog> log) { mLog = std::move(log); }
    // Later state changes answer ErrInvalidState and change nothing.
    void SetFailStateChanges(bool fail) { mFailStateChanges = fail; }
    // Modes for the next Init; without them the kind's own Init makes the pins.
    void SetPinModes(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
    {
        mPinModes = std::make_pair(inputMode, outputMode);
    }
    // Init answers this failure without making pins.
    void SetInitResult(KTAVResult result) { mInitResult = result; }

    KTAVResult SetUnitState(KTAVUnitState state) override
    {
        if (mLog)
            mLog->Add(this->GetFriendlyName() + ":" + GetUnitStateName(state));
        if (mFailStateChanges)
            return KTAVResult::ErrInvalidState;
        return Base::SetUnitState(state);
    }

    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override
    {
        KTAVResult result = mReceived->Record(buffer, pinIndex);
        OnBuffer(pin, pinIndex, buffer);
        return result;
    }

    // What the input pins delivered, in arrival order.
    KTAVTestReceiver& Received() { return *mReceived; }

protected:
    KTAVResult InitPins()
    {
        if (!mInitResult.Succeeded())
            return mInitResult;
        KTAVResult result = mPinModes ? Base::CreatePins(mPinModes->first, mPinModes->second) : Base::Init();
        if (result.Succeeded())
            this->StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
    virtual void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr&) {}

private:
    std::shared_ptr<KTAVTestEventLog> mLog;
    std::atomic<bool> mFailStateChanges{false};
    std::optional<std::pair<KTAVPinQueueMode, KTAVPinQueueMode>> mPinModes;
    KTAVResult mInitResult{KTAVResult::Ok};
    std::shared_ptr<KTAVTestReceiver> mReceived = std::make_shared<KTAVTestReceiver>("received");
};

// A plain unit, such as the container of a test graph.
class KTAVTestUnit : public KTAVTestUnitBase<KTAVUnit> {
public:
    KTAVTestUnit(const std::string& name, int numInputPins, int numOutputPins);
    KTAVResult Init() override { return InitPins(); }
};

// A filter that writes each buffer of input pin i to output pin i (when it
// has one).
class KTAVTestFilter : public KTAVTestUnitBase<KTAVFilter> {
public:
    KTAVTestFilter(const std::string& name, int32_t filterType = 3, int numInputPins = 1, int numOutputPins = 1,
                   bool blockingInput = false);
    KTAVResult Init() override { return InitPins(); }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>& pin, int pinIndex,
                  const KTAVMediaBufferPtr& buffer) override;
};

// A sink that accepts video and audio.
class KTAVTestSink : public KTAVTestUnitBase<KTAVSink> {
public:
    KTAVTestSink(const std::string& name, int numInputPins = 1, int32_t sinkType = 1, bool blockingInput = false,
                 bool outputFlag = false);
    // With the unit's own property map (null: the sink's).
    KTAVTestSink(const std::string& name, const KVCMap* properties, const KTAVSinkCreationDescriptor& descriptor,
                 int numInputPins = 1);
    KTAVResult Init() override { return InitPins(); }
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return true; }
};

// A source whose output pins the test writes to (Emit). Without chosen
// modes its output pins are Pull. It carries video, and audio as well when
// it has two output pins, unless the test says otherwise.
class KTAVTestSource : public KTAVTestUnitBase<KTAVSource> {
public:
    explicit KTAVTestSource(const std::string& name, int numOutputPins = 1, int32_t sourceType = 1,
                            int32_t usageType = 1);
    KTAVResult Init() override;
    KTAVResult Emit(int outputPin, KTAVMediaBufferPtr buffer) { return WriteBufferToOutputPin(outputPin, buffer); }
    bool HasVideo() const override { return mHasVideo; }
    bool HasAudio() const override { return mHasAudio; }
    void SetMedia(bool hasVideo, bool hasAudio)
    {
        mHasVideo = hasVideo;
        mHasAudio = hasAudio;
    }

private:
    bool mHasVideo = true;
    bool mHasAudio;
};

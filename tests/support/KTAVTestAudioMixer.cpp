/*
 * Routes audio blocks from inputs to outputs without mixing any samples. RouteSourcesToSink gives
 * sinks and sources a slot each and fills the table of routes; OnBuffer looks up that table and
 * writes an incoming block to every routed output pin, from which sinks request and pull. The slot
 * IDs, routes and base inputs are shared state under mMutex, and an empty ID marks a free slot.
 */
#include "tests/support/KTAVTestAudioMixer.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVUnitOutputPin.h"

#include <algorithm>

namespace {

bool IsRegisteredUnit(const std::vector<KTAVUnitPtr>& units, const std::string& id)
{
    return std::any_of(units.begin(), units.end(), [&id](const KTAVUnitPtr& unit) { return unit->GetObjectID() == id; });
}

} // namespace

KTAVTestAudioMixer::KTAVTestAudioMixer(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVTestFilter("Test Audio Mixer", descriptor.filterType, kChannels, kChannels, descriptor.blockingInput)
{
    SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModePull);
    // -1 means that the output has no base input.
    mBaseInputs.fill(-1);
}

// Prefers the slot that already holds the ID, then the first free one, and returns -1 when all are
// taken. With slots A, free, B, looking for B gives 2 and looking for C gives 1. The caller must
// hold mMutex and store the ID itself.
int KTAVTestAudioMixer::FindSlot(const std::array<std::string, kChannels>& ids, const std::string& id)
{
    if (!id.empty()) {
        for (int i = 0; i < kChannels; ++i) {
            if (ids[i] == id)
                return i;
        }
    }
    for (int i = 0; i < kChannels; ++i) {
        if (ids[i].empty())
            return i;
    }
    return -1;
}

int KTAVTestAudioMixer::FindInputBySourceID(const std::string& sourceID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < kChannels; ++i) {
        if (mSourceIDs[i] == sourceID)
            return i;
    }
    return -1;
}

int KTAVTestAudioMixer::FindOutputBySinkID(const std::string& sinkID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < kChannels; ++i) {
        if (mSinkIDs[i] == sinkID)
            return i;
    }
    return -1;
}

KTAVResult KTAVTestAudioMixer::RouteSourcesToSink(const std::vector<KTAVSourceDescriptor>& sources,
                                                  const std::string& baseSourceID, const std::string& sinkID,
                                                  bool keep)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    // One snapshot, taken before mMutex is locked, serves all the checks below. The sink and every
    // source are checked before anything changes, so ErrNotFound leaves the routing as it was.
    const std::vector<KTAVUnitPtr> units = KTAVManager::GetInstance()->GetAllUnits();
    if (!IsRegisteredUnit(units, sinkID))
        return KTAVResult::ErrNotFound;
    for (const auto& source : sources) {
        if (!IsRegisteredUnit(units, source.mID))
            return KTAVResult::ErrNotFound;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // As the real mixer does, outputs whose sink is gone are freed first.
    for (int o = 0; o < kChannels; ++o) {
        if (!mSinkIDs[o].empty() && !IsRegisteredUnit(units, mSinkIDs[o])) {
            mSinkIDs[o].clear();
            mRoutes[o].fill(false);
            mBaseInputs[o] = -1;
        }
    }
    const int output = FindSlot(mSinkIDs, sinkID);
    // Reached only when every output belongs to another sink that is still registered.
    if (output < 0)
        return KTAVResult::ErrInsufficientMemory;
    mSinkIDs[output] = sinkID;
    // The sink's own row is always rebuilt from nothing; other rows are cleared only without keep.
    // Their sinks keep their slots even then: with A on 0 and B on 1, routing to B without keep
    // empties row 0 but leaves it to A.
    for (int o = 0; o < kChannels; ++o) {
        if (o == output || !keep) {
            mRoutes[o].fill(false);
            mBaseInputs[o] = -1;
        }
    }
    for (const auto& source : sources) {
        const int input = FindSlot(mSourceIDs, source.mID);
        // A source that finds no input is passed over, and the call still returns Ok.
        if (input < 0)
            continue;
        mSourceIDs[input] = source.mID;
        mRoutes[output][input] = true;
        // If the base source is not in the list, the base input stays -1.
        if (source.mID == baseSourceID)
            mBaseInputs[output] = input;
    }
    return KTAVResult::Ok;
}

// The result follows input order, not the order in which the sources were given, and only mID is
// filled in. An unknown sink gives an empty list.
std::vector<KTAVSourceDescriptor> KTAVTestAudioMixer::GetRoutedSources(const std::string& sinkID)
{
    std::vector<KTAVSourceDescriptor> routed;
    std::lock_guard<std::mutex> lock(mMutex);
    for (int o = 0; o < kChannels; ++o) {
        if (mSinkIDs[o] != sinkID)
            continue;
        for (int i = 0; i < kChannels; ++i) {
            if (mRoutes[o][i]) {
                KTAVSourceDescriptor descriptor;
                descriptor.mID = mSourceIDs[i];
                routed.push_back(descriptor);
            }
        }
        // FindSlot reuses a sink's slot, so no later output can hold the same ID.
        break;
    }
    return routed;
}

int KTAVTestAudioMixer::GetBaseInput(int output)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return output >= 0 && output < kChannels ? mBaseInputs[output] : -1;
}

// The outputs are collected under the lock but written after it is released, so a receiver can
// call back into the mixer without deadlock. An input routed to outputs 0 and 2 sends the same
// buffer to both.
void KTAVTestAudioMixer::OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int pinIndex,
                                  const KTAVMediaBufferPtr& buffer)
{
    std::vector<int> outputs;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (int o = 0; o < kChannels; ++o) {
            if (pinIndex >= 0 && pinIndex < kChannels && mRoutes[o][pinIndex])
                outputs.push_back(o);
        }
    }
    for (int o : outputs)
        WriteBufferToOutputPin(o, buffer);
}

// A negative index means output 0. The pin is usable only when the result is Ok.
KTAVResult KTAVTestAudioMixer::CheckOutput(int pinIndex, std::shared_ptr<KTAVUnitOutputPin>& pin) const
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    pin = GetOutputPin(pinIndex < 0 ? 0 : pinIndex);
    return pin ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrNullPointer);
}

KTAVResult KTAVTestAudioMixer::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration,
                                                 int pinIndex)
{
    std::shared_ptr<KTAVUnitOutputPin> pin;
    const KTAVResult result = CheckOutput(pinIndex, pin);
    // Keeps one duration of history: at time 100000 with duration 20000, only buffers before 80000
    // are dropped.
    return result.Succeeded() ? pin->DropBuffersBefore(time - duration) : result;
}

KTAVResult KTAVTestAudioMixer::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                               const KTAVDuration& /*duration*/, int pinIndex)
{
    std::shared_ptr<KTAVUnitOutputPin> pin;
    KTAVResult result = CheckOutput(pinIndex, pin);
    if (!result.Succeeded())
        return result;
    KTAVMediaBufferPtr block;
    result = pin->PullBuffer(time, &block, true);
    auto audio = std::dynamic_pointer_cast<KTAVAudioBuffer>(block);
    // A failed pull and a block that is not audio both become ErrNoData, while errors from
    // CheckOutput are returned unchanged.
    if (!result.Succeeded() || !audio)
        return KTAVResult::ErrNoData;
    if (buffer)
        *buffer = audio;
    return result;
}

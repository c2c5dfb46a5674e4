/*
 * Connects eight input pins to eight mixing nodes and keeps the tables that say which source and
 * sink sit on which pin. A written block runs through the nodes its pin is routed to, and each
 * newly opened mix goes to that node's output pin; PullAudioBuffer fetches it through the same
 * node, which thereby learns that the block has left. RouteSourcesToSink binds IDs to slots, and a
 * slot's index is also its pin, node or configuration index. Input, routing and configuration work
 * under the recursive mMutex, while pulls rely on the node's own mutex. Blocks are accepted only
 * in the Running state.
 */
#include "engine/processing/KTAVAudioMixerPCM.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVMeterFloatSamples.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

const std::string kKTAVCmdDumpMixerRouting = "(Cmd) Dump Mixer Routing";
constexpr int kMeterChannels = 2;
constexpr int kMeterSampleFormat = 6; // 32-bit float
constexpr int kMeterSampleRate = 48000;
constexpr double kMeterFallRate = 48.0;

bool ManagerKnows(const std::string& objectID)
{
    return KTAVManager::GetInstance()->HasUnitWithID(objectID);
}

} // namespace

KTAVAudioMixerPCM::KTAVAudioMixerPCM(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVAudioMixerPCM", KTAVAudioMixerPCM::GetPropertyList(), descriptor, kChannelCount, kChannelCount)
{
}

KTAVAudioMixerPCM::~KTAVAudioMixerPCM()
{
    // The qualified name binds to this class's Deinit without virtual dispatch. It has to be
    // offered here, because the meters and ID tables are already destroyed when the base class
    // destructor runs. The nodes are reset separately since Deinit does not touch them.
    KTAVDeinitAtDestruction(*this, [this] { KTAVAudioMixerPCM::Deinit(); });
    for (auto& node : mNodes)
        node.Reset();
}

const KVCMap* KTAVAudioMixerPCM::GetPropertyList()
{
    // Built once, on the first call, and shared by all mixers; it extends the filter's own
    // property list.
    static const KVCMap* map = KVCMapBuilder<KTAVAudioMixerPCM>(KTAVFilter::GetPropertyList())
                                   .Json(kKTAVPropAudioMixerChannelConfig, KVCPropertyAccessReadWrite,
                                         &KTAVAudioMixerPCM::SetChannelConfig, &KTAVAudioMixerPCM::GetChannelConfig)
                                   .Bool(kKTAVCmdDumpMixerRouting, KVCPropertyAccessWriteOnly,
                                         &KTAVAudioMixerPCM::DumpMixerRouting, nullptr)
                                   .Observer(kKTAVPropCommonObserver)
                                   .Build();
    return map;
}

KTAVResult KTAVAudioMixerPCM::Init()
{
    CNoxThreadMutexLocker lock(mMutex);
    // The result is only kept here. The setup below runs in either case, and a failure is undone
    // by Deinit at the end.
    const KTAVResult result = KTAVFilter::InitFilter(KTAVPinQueueModePassthrough, KTAVPinQueueModePull);
    // Only the route is set, not the base input, so on a fresh node the first block of input 0
    // makes that input the base.
    mNodes[0].SetInputRouted(0, true);
    const double gain =
        KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().GetValues().liveCommentaryAudioGain;
    for (int i = 0; i < kChannelCount; ++i) {
        mConfiguration[i].inputGain = {gain, gain};
        mLevelMeters[i] = std::make_unique<CNoxAudioProcessor>(kMeterSampleFormat, kMeterChannels, kMeterSampleRate);
        mLevelMeters[i]->SetVUDecreaseValue(kMeterFallRate);
        mSourceIDs[i].clear();
        mSinkIDs[i].clear();
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVAudioMixerPCM::Deinit()
{
    CNoxThreadMutexLocker lock(mMutex);
    StoreUnitState(KTAVUnitStateUninitialized);
    // A null meter is the mark that later code tests: blocks are then not metered and level
    // readings give 0.
    for (auto& meter : mLevelMeters)
        meter.reset();
    for (int i = 0; i < kChannelCount; ++i) {
        mSourceIDs[i].clear();
        mSinkIDs[i].clear();
    }
    KTAVFilter::Deinit();
}

KTAVResult KTAVAudioMixerPCM::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                       KTAVMediaBufferPtr buffer)
{
    if (!buffer)
        return KTAVResult::ErrNullPointer;
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;

    CNoxThreadMutexLocker lock(mMutex);
    // A buffer that is not audio gives a null pointer here and is refused.
    const auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    if (!block)
        return KTAVResult::ErrNullPointer;
    if (pinIndex < 0 || pinIndex >= kChannelCount)
        return KTAVResult::ErrInvalidParameter;
    // Mixing and metering read the samples as floats.
    const auto format = block->GetAudioFormat();
    if (!format || format->GetSampleType() != KTAVAudioSampleTypeFloat)
        return KTAVResult::ErrInvalidFormat;

    // The first of the two gain values serves the whole block, whatever its channel count.
    const double gain = mConfiguration[pinIndex].inputGain[0];
    for (int o = 0; o < kChannelCount; ++o) {
        KTAVAudioMixerNode& node = mNodes[o];
        if (!node.IsInputRouted(pinIndex))
            continue;
        // A mixed block reaches its output's queue once, when it opens.
        // Queued again for each routed input, the processor's tick (a
        // request, then one pull) hands a sink fed by two inputs its first
        // two blocks twice each and every later block two ticks late.
        bool opened = false;
        const KTAVResult mixed = node.AddInput(block, pinIndex, gain, &opened);
        if (mixed.Succeeded() && opened) {
            // The pointer is tested because ResetOutput can be called without the mixer mutex and
            // may close the block between AddInput and this call.
            if (KTAVAudioBufferPtr mix = node.GetMixBuffer())
                (void)WriteBufferToOutputPin(o, mix);
        }
    }

    // From here on the result speaks for the metering lock alone: a block that an output dropped
    // or refused is not reported to the writer, and the other outputs still received it.
    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock readLock(block, &storage, &result);
    // The meter sees the source block as it arrived, before any gain. The scratch vector is shared
    // by all inputs and relies on the mixer mutex held here.
    if (result.Succeeded() && mLevelMeters[pinIndex] && storage)
        KTAVMeterFloatSamples(*mLevelMeters[pinIndex], storage->GetData(), storage->GetSize(), mMeterScratch);
    return result;
}

KTAVResult KTAVAudioMixerPCM::RequestVideoFrame(const KTAVTimestamp&, int)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVAudioMixerPCM::PullVideoFrame(const KTAVTimestamp&, std::shared_ptr<KTAVVideoBuffer>*, int)
{
    return KTAVResult::ErrNoData;
}

std::shared_ptr<KTAVUnitOutputPin> KTAVAudioMixerPCM::OutputPinFor(int pinIndex) const
{
    // Callers may pass -1 for no particular pin, which means output 0.
    return GetOutputPin(pinIndex == -1 ? 0 : pinIndex);
}

KTAVResult KTAVAudioMixerPCM::RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration,
                                                int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    const auto pin = OutputPinFor(pinIndex);
    if (!pin)
        return KTAVResult::ErrNullPointer;
    // A request for 100 ms with a duration of 20 ms drops what lies before 80 ms, so a block that
    // is one duration late can still be pulled.
    return pin->DropBuffersBefore(time - duration);
}

KTAVResult KTAVAudioMixerPCM::PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                              const KTAVDuration& duration, int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    const auto pin = OutputPinFor(pinIndex);
    if (!pin)
        return KTAVResult::ErrNullPointer;
    // The node is chosen by the pin's own index, not by pinIndex, which may be -1 and would then
    // index outside mNodes.
    return mNodes[pin->GetPinIndex()].PullMixBuffer(*pin, time, buffer, duration);
}

KTAVResult KTAVAudioMixerPCM::PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                             int64_t frameCount, int pinIndex)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    const auto pin = OutputPinFor(pinIndex);
    if (!pin)
        return KTAVResult::ErrNullPointer;
    return pin->PullAudioBuffer(time, buffer, frameCount);
}

int KTAVAudioMixerPCM::FindSlot(const std::array<std::string, kChannelCount>& table, const std::string& id)
{
    // The lowest matching slot wins. Free slots hold empty strings, so searching for an empty ID
    // finds the first free one.
    for (int i = 0; i < kChannelCount; ++i) {
        if (table[i] == id)
            return i;
    }
    return -1;
}

int KTAVAudioMixerPCM::FindInputBySourceID(const std::string& sourceID)
{
    CNoxThreadMutexLocker lock(mMutex);
    return FindSlot(mSourceIDs, sourceID);
}

int KTAVAudioMixerPCM::FindOutputBySinkID(const std::string& sinkID)
{
    CNoxThreadMutexLocker lock(mMutex);
    return FindSlot(mSinkIDs, sinkID);
}

// On a full table the index is set to -1 together with ErrNotFound, so callers must test the
// result before using it as a slot.
KTAVResult KTAVAudioMixerPCM::FindFreeSlot(const std::array<std::string, kChannelCount>& table, int* index)
{
    *index = FindSlot(table, std::string());
    return *index >= 0 ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrNotFound);
}

KTAVResult KTAVAudioMixerPCM::AddSink(const std::string& sinkID)
{
    CNoxThreadMutexLocker lock(mMutex);
    // Outputs whose sink is gone are freed first.
    for (int k = 0; k < kChannelCount; ++k) {
        // Clearing the ID alone would not do: the next sink to get this slot would inherit the old
        // routes and base input. Doing it before the search also lets a full table take a new
        // sink, such as one that gets slot 0 after the sink there has gone.
        if (!mSinkIDs[k].empty() && !ManagerKnows(mSinkIDs[k])) {
            mNodes[k].Reset();
            mSinkIDs[k].clear();
        }
    }
    if (!ManagerKnows(sinkID))
        return KTAVResult::ErrNotFound;
    // A sink that is already bound keeps its slot, so routing it again does not use up a second
    // output.
    if (FindSlot(mSinkIDs, sinkID) >= 0)
        return KTAVResult::Ok;
    int slot = -1;
    if (!FindFreeSlot(mSinkIDs, &slot).Succeeded())
        return KTAVResult::ErrInsufficientMemory;
    mSinkIDs[slot] = sinkID;
    return KTAVResult::Ok;
}

KTAVResult KTAVAudioMixerPCM::AddSources(const std::vector<KTAVSourceDescriptor>& sources)
{
    CNoxThreadMutexLocker lock(mMutex);
    for (auto& id : mSourceIDs) {
        if (!id.empty() && !ManagerKnows(id))
            id.clear();
    }
    // All IDs are checked before the first one is bound, so an unknown source in the list leaves
    // no new source in the table.
    for (const auto& source : sources) {
        if (!ManagerKnows(source.mID))
            return KTAVResult::ErrNotFound;
    }
    for (const auto& source : sources) {
        // This covers both a source bound by an earlier call and one listed twice.
        if (FindSlot(mSourceIDs, source.mID) >= 0)
            continue;
        int slot = -1;
        // Sources bound before the table filled up stay bound: with six slots taken and three new
        // sources, two get a slot and the third ends the call here.
        if (!FindFreeSlot(mSourceIDs, &slot).Succeeded())
            return KTAVResult::ErrInsufficientMemory;
        mSourceIDs[slot] = source.mID;
    }
    return KTAVResult::Ok;
}

void KTAVAudioMixerPCM::PruneConfiguration()
{
    CNoxThreadMutexLocker lock(mMutex);
    for (int i = 0; i < kChannelCount; ++i) {
        for (int o = 0; o < kChannelCount; ++o) {
            // A record may name a sink only while both its input and that output are bound;
            // otherwise the configuration text would show a route to something that is gone.
            if (mSourceIDs[i].empty() || mSinkIDs[o].empty())
                mConfiguration[i].outputSinkID[o].clear();
        }
    }
}

KTAVResult KTAVAudioMixerPCM::RouteSourcesToSink(const std::vector<KTAVSourceDescriptor>& sources,
                                                 const std::string& baseSourceID, const std::string& sinkID,
                                                 bool keep)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    CNoxThreadMutexLocker lock(mMutex);
    if (!keep) {
        // Routes, open blocks and queued blocks go, but the ID tables stay, so known sources and
        // sinks keep their slots.
        for (int o = 0; o < kChannelCount; ++o)
            ResetOutput(o);
    }
    ResetPinStatistics(true);
    KTAVResult result = AddSink(sinkID);
    if (!result.Succeeded())
        return result;
    const int output = FindSlot(mSinkIDs, sinkID);
    // Done even with keep, so the given sources replace this sink's former ones instead of joining
    // them. It also clears the base input, which must therefore be set afterwards.
    ResetOutput(output);
    result = AddSources(sources);
    // Runs before the result is tested, because AddSources may have cleared slots even when it
    // fails.
    PruneConfiguration();
    if (!result.Succeeded())
        return result;
    for (const auto& source : sources) {
        const int input = FindSlot(mSourceIDs, source.mID);
        if (input < 0)
            continue;
        SetRouting(input, output, true);
        KTAVAudioMixerInputChannel& record = mConfiguration[input];
        record.inputSourceID = source.mID;
        record.outputSinkID[output] = sinkID;
        record.isBaseTrack = false;
        // If no source matches baseSourceID, the output's base input stays -1 and the first routed
        // input to deliver a block takes the role.
        if (source.mID == baseSourceID) {
            mNodes[output].SetBaseInput(input);
            record.isBaseTrack = true;
        }
    }
    return result;
}

std::vector<KTAVSourceDescriptor> KTAVAudioMixerPCM::GetRoutedSources(const std::string& sinkID)
{
    std::vector<KTAVSourceDescriptor> routed;
    CNoxThreadMutexLocker lock(mMutex);
    const int output = FindSlot(mSinkIDs, sinkID);
    if (output < 0)
        return routed;
    for (int i = 0; i < kChannelCount; ++i) {
        // The route comes from the node and the ID from the table at the same index.
        if (mNodes[output].IsInputRouted(i)) {
            KTAVSourceDescriptor descriptor;
            descriptor.mID = mSourceIDs[i];
            routed.push_back(descriptor);
        }
    }
    return routed;
}

void KTAVAudioMixerPCM::SetRouting(int input, int output, bool routed)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (input >= 0 && input < kChannelCount && output >= 0 && output < kChannelCount)
        mNodes[output].SetInputRouted(input, routed);
}

void KTAVAudioMixerPCM::ResetOutput(int output)
{
    if (output < 0 || output >= kChannelCount)
        return;
    // Both halves belong together: with the node alone reset, blocks of the old mix would still be
    // pulled, and with the queue alone released, inputs would go on adding to a block that is no
    // longer queued.
    mNodes[output].Reset();
    if (const auto pin = GetOutputPin(output))
        pin->Release();
}

int KTAVAudioMixerPCM::GetBaseInput(int output)
{
    return output >= 0 && output < kChannelCount ? mNodes[output].GetBaseInput() : -1;
}

double KTAVAudioMixerPCM::ReadInputVULevel(int input, int channel) const
{
    if (input < 0 || input >= kChannelCount || channel < 0 || channel > 1 || !mLevelMeters[input])
        return 0.0;
    // A const method can still reset the meter, since the constness of the array does not extend
    // to what its pointers own.
    CNoxAudioProcessor& meter = *mLevelMeters[input];
    const double level = meter.GetLevelDB(channel);
    if (level > 1.0)
        meter.ResetLevels();
    return level;
}

double KTAVAudioMixerPCM::GetInputVULevel(int input, int channel)
{
    CNoxThreadMutexLocker lock(mMutex);
    return ReadInputVULevel(input, channel);
}

std::string KTAVAudioMixerPCM::GetChannelConfig() const
{
    CNoxThreadMutexLocker lock(mMutex);
    for (int i = 0; i < kChannelCount; ++i) {
        // After Deinit there are no meters, and each record keeps the values last read.
        if (!mLevelMeters[i])
            continue;
        double fallRate = 0.0;
        mLevelMeters[i]->GetVUDecreaseValue(fallRate);
        mConfiguration[i].vuDecreaseValue = fallRate;
        mConfiguration[i].vuLevel[0] = ReadInputVULevel(i, 0);
        mConfiguration[i].vuLevel[1] = ReadInputVULevel(i, 1);
    }
    return mConfiguration.ToJSON();
}

void KTAVAudioMixerPCM::SetChannelConfig(const std::string& text)
{
    CNoxThreadMutexLocker lock(mMutex);
    // Text that fails to parse leaves the meters with their present fall rate.
    if (!mConfiguration.FromJSON(text).Succeeded())
        return;
    for (auto& meter : mLevelMeters) {
        if (meter)
            meter->SetVUDecreaseValue(mConfiguration[0].vuDecreaseValue);
    }
}

void KTAVAudioMixerPCM::DumpMixerRouting(bool)
{
    std::vector<std::string> ids;
    {
        // The IDs are copied under the mutex and looked up after it is released, so the manager
        // calls do not hold up a thread that is writing a block.
        CNoxThreadMutexLocker lock(mMutex);
        for (const auto& id : mSourceIDs) {
            if (!id.empty())
                ids.push_back(id);
        }
        for (const auto& id : mSinkIDs) {
            if (!id.empty())
                ids.push_back(id);
        }
    }
    // The engine's diagnostics write nothing; the look-ups are all there is.
    for (const auto& id : ids)
        (void)KTAVManager::GetInstance()->GetUnitDescriptorByID(id);
}

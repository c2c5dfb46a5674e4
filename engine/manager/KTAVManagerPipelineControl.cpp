// The manager's side of the running pipelines: creating, registering,
// finding, stopping and restarting them, their two output sinks, their
// sources, the main capture device's standby, and the timeshift state, the
// preview pipeline's recording, live commentary and live flag.

#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/core/KTAVConstantsUnitTypes.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVConstantsDeviceModels.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/settings/KTAVSourceSelector.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <deque>
#include <exception>

namespace {

constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kNDISinkType = 8;
constexpr int32_t kCorvaneSinkType = 9;
// The number equals kCorvaneSinkType, but it counts among the source types, so the two constants
// are not interchangeable.
constexpr int32_t kStandbyDeviceSourceType = 9;
constexpr int32_t kMainSourceUsageType = 1;
// GetPipeline reports a list that has reached this many entries, so three registered pipelines
// pass and a fourth is noticed.
constexpr int32_t kTooManyPipelines = 4;

// Uses the aliasing constructor: the result points at the listener interface but shares ownership
// with the unit, so whoever holds it keeps the whole pipeline alive. Adding and removing a
// listener each build a fresh pointer here, with the same address and the same owner. Null when
// the unit is empty or does not implement the interface.
std::shared_ptr<KTAVSettingsNotificationInterface> AsSettingsListener(const KTAVUnitPtr& pipeline)
{
    auto* listener = dynamic_cast<KTAVSettingsNotificationInterface*>(pipeline.get());
    if (listener == nullptr)
        return nullptr;
    return std::shared_ptr<KTAVSettingsNotificationInterface>(pipeline, listener);
}

// The source a selector names to its pipeline: type and usage.
KTAVSourceDescriptor SelectedSource(const KTAVSourceSelector& selector)
{
    KTAVSourceDescriptor descriptor;
    descriptor.mSourceType = selector.sourceDeviceType;
    descriptor.mUsageType = selector.sourceUsageType;
    return descriptor;
}

} // namespace

// The result is a borrowed pointer, valid only while someone holds the unit. An empty unit and a
// unit that is no pipeline both give null, so callers need a single check.
KTAVPipelineInterface* KTAVManager::AsPipeline(const KTAVUnitPtr& unit)
{
    return dynamic_cast<KTAVPipelineInterface*>(unit.get());
}

// The pipeline itself decides: GetPreviewParameters with a null target serves as a plain yes-or-no
// question, while StopCurrentPipelines passes a structure to have it filled.
bool KTAVManager::IsPreviewPipeline(const KTAVUnitPtr& unit)
{
    KTAVPipelineInterface* pipeline = AsPipeline(unit);
    return pipeline != nullptr && pipeline->GetPreviewParameters(nullptr);
}

void KTAVManager::SetPreviewPipelineFactory(PreviewPipelineFactory factory)
{
    std::lock_guard<std::mutex> lock(mPipelineFactoryMutex);
    mPreviewPipelineFactory = std::move(factory);
}

// Hands out a counted copy, so the caller's pipeline survives even if PublishTimeshiftPipeline
// replaces the member right afterwards.
KTAVUnitPtr KTAVManager::GetTimeshiftPipeline() const
{
    std::lock_guard<std::mutex> lock(mTestingMutex);
    return mTimeshiftPipeline;
}

// Builds the preview pipeline through the installed factory, initialises it and only then
// registers it and sets it running. An uninitialised manager or a list that is not empty is
// reported, but the start goes on.
KTAVResult KTAVManager::InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs,
                                     int32_t mainSourceType)
{
    if (!IsInitialized())
        KTAVAssertionFailed();
    {
        // The lock covers just this check. It must be free again before AddPipeline takes it
        // further down.
        CNoxThreadMutexLocker locker(mUnitListMutex);
        if (!mPipelines.empty())
            KTAVAssertionFailed();
    }

    const KTAVEngineSettings settings = GetEngineSettings();
    KTAVPipelinePreviewParams parameters;
    parameters.liveCommentaryActivated = settings.isLiveCommentaryActivated;
    parameters.liveCommentaryMonitoring = settings.liveCommentaryEnableMonitoring;
    parameters.createPreviewSink = true;
    parameters.previewTarget = previewTarget;
    parameters.callerFlag = callerFlag;
    parameters.keepRecordingEncoders = false;
    parameters.outputSinks = outputs;
    parameters.mainSourceType = mainSourceType;

    // The factory is copied out under its mutex and called without it, so a slow factory does not
    // hold up SetPreviewPipelineFactory, and a replacement counts from the next start.
    PreviewPipelineFactory factory;
    {
        std::lock_guard<std::mutex> lock(mPipelineFactoryMutex);
        factory = mPreviewPipelineFactory;
    }
    // Calling an empty std::function would throw, so a missing factory becomes a null pipeline and
    // ends in the error branch below.
    KTAVUnitPtr pipeline = factory ? factory(parameters) : nullptr;
    KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
    if (pipelineInterface == nullptr) {
        // No pipeline class is installed: nothing to start.
        KTAVAssertionFailed();
        DumpActiveUnits();
        return KTAVResult::ErrUnknownUnit;
    }

    AssignPipelineGPU(pipeline);
    const KTAVResult result = pipelineInterface->InitPipeline(true);
    result.LogIfFailed("InitPipeline()");
    if (result.Succeeded()) {
        AddPipeline(pipeline);
        // The settings are read again instead of reusing the copy taken above, so a change made
        // while the pipeline initialised is applied too. Later changes reach it through the
        // listener added next.
        pipelineInterface->ApplyConfiguration(GetEngineSettings());
        mEngineSettings.AddListener(AsSettingsListener(pipeline));
        AssignPipelineGPU(nullptr);
        pipeline->SetUnitState(KTAVUnitStateRunning);
    }
    DumpActiveUnits();
    return result;
}

void KTAVManager::AddPipeline(const KTAVUnitPtr& pipeline)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    mPipelines.push_back(pipeline);
}

// Takes out every entry equal to the pipeline, duplicates included; a pipeline that is not
// registered changes nothing.
void KTAVManager::RemovePipeline(const KTAVUnitPtr& pipeline)
{
    if (!pipeline)
        return;
    // Receives the removed nodes and outlives the locked block, so releasing what may be the last
    // reference, and the destructor that follows, happens after mUnitListMutex is free.
    std::list<KTAVUnitPtr> removed;
    try {
        CNoxThreadMutexLocker locker(mUnitListMutex);
        for (auto it = mPipelines.begin(); it != mPipelines.end();) {
            // The successor is taken before the splice, because the spliced node then belongs to
            // the other list and stepping on from it would leave mPipelines.
            auto next = std::next(it);
            if (*it == pipeline)
                removed.splice(removed.end(), mPipelines, it);
            it = next;
        }
    } catch (const std::exception&) {
        KTAVAssertionFailed();
    }
}

// Answers the first match in order of registration, or null. With two pipelines of one type the
// later one stays hidden until the first is removed.
KTAVUnitPtr KTAVManager::GetPipeline(int32_t pipelineType)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    if (mPipelines.size() >= static_cast<size_t>(kTooManyPipelines))
        KTAVAssertionFailed();
    for (const KTAVUnitPtr& pipeline : mPipelines) {
        KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
        if (pipelineInterface != nullptr && pipelineInterface->GetPipelineType() == pipelineType)
            return pipeline;
    }
    return nullptr;
}

std::string KTAVManager::GetPreviewPipelineID()
{
    KTAVUnitPtr pipeline = GetPreviewPipeline();
    return pipeline ? pipeline->GetObjectID() : std::string();
}

// Empties the caller's pointer when the teardown succeeds; after an exception the pointer keeps
// its value. Callers that still need the pipeline have to pass a copy.
void KTAVManager::StopAndRemovePipeline(KTAVUnitPtr& pipeline)
{
    if (!pipeline)
        return;
    try {
        // The pipeline leaves the settings listeners and the list first, so neither a settings
        // change nor a lookup in the list reaches it while it is being paused and deinitialised.
        mEngineSettings.RemoveListener(AsSettingsListener(pipeline));
        RemovePipeline(pipeline);
        pipeline->SetUnitState(KTAVUnitStatePaused);
        pipeline->Deinit();
        pipeline.reset();
    } catch (const std::exception&) {
        KTAVAssertionFailed();
    }
}

void KTAVManager::StopPreviewPipeline()
{
    KTAVUnitPtr pipeline = GetPreviewPipeline();
    StopAndRemovePipeline(pipeline);
    DumpActiveUnits();
}

// Stops every registered pipeline and notes in mRestartInfo what RestartCurrentPipelines has to
// bring back. The reset at the start drops an earlier note, which could otherwise restart a
// pipeline that was not running this time.
void KTAVManager::StopCurrentPipelines()
{
    mRestartInfo.Reset();
    // The loop walks a copy because each stop removes entries from mPipelines. The copy also keeps
    // each pipeline alive until the loop has finished with it.
    std::list<KTAVUnitPtr> snapshot;
    {
        CNoxThreadMutexLocker locker(mUnitListMutex);
        snapshot = mPipelines;
    }
    const KTAVUnitPtr timeshiftPipeline = GetTimeshiftPipeline();
    for (const KTAVUnitPtr& pipeline : snapshot) {
        KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
        if (pipelineInterface != nullptr && pipelineInterface->GetPipelineType() == kPreviewPipelineType) {
            // Read before the stop, while the pipeline is still initialised.
            pipelineInterface->GetPreviewParameters(mRestartInfo.mParameters.get());
            mRestartInfo.mPreviewStopped = true;
            StopPreviewPipeline();
        } else if (pipeline == timeshiftPipeline) {
            mRestartInfo.mTimeshiftStopped = true;
            StopTimeshift("StopCurrentPipelines", false);
        } else {
            // StopAndRemovePipeline resets its argument, and the snapshot's elements are const
            // here, so it gets a pointer of its own.
            KTAVUnitPtr copy = pipeline;
            StopAndRemovePipeline(copy);
        }
    }
}

// Brings back only the preview and the timeshift; other pipelines that were stopped stay stopped.
// Target, flag, outputs and source type come from the note, while InitPipeline reads the live
// commentary flags anew from the settings.
void KTAVManager::RestartCurrentPipelines()
{
    if (mRestartInfo.mPreviewStopped) {
        const KTAVPipelinePreviewParams& parameters = *mRestartInfo.mParameters;
        InitPipeline(parameters.previewTarget, parameters.callerFlag, parameters.outputSinks,
                     parameters.mainSourceType);
    }
    if (mRestartInfo.mTimeshiftStopped)
        StartTimeshift();
}

// The shared part of starting an output. The callback adds the sink and answers whether the
// pipeline holds it afterwards; false is reported, and so is a missing target.
void KTAVManager::StartOutputSink(const KTAVUnitPtr& target,
                                  const std::function<bool(KTAVPipelineInterface&)>& addSink)
{
    if (!IsInitialized())
        KTAVAssertionFailed();
    if (KTAVPipelineInterface* pipeline = AsPipeline(target)) {
        // Wakes the device before the sink is added. The wake is not remembered, so the earlier
        // wish survives: with standby remembered as true, the decoder wakes here and the stop
        // methods can put it back.
        UpdateDeviceStandby(false, false);
        if (!addSink(*pipeline))
            KTAVAssertionFailed();
    } else {
        KTAVAssertionFailed();
    }
    DumpActiveUnits();
}

void KTAVManager::StartNDIOutput()
{
    StartOutputSink(GetPreviewPipeline(), [](KTAVPipelineInterface& preview) {
        preview.AddNDISink();
        return preview.HasNDISink();
    });
}

void KTAVManager::StopNDIOutput()
{
    KTAVUnitPtr pipeline = GetPreviewPipeline();
    if (IsPreviewPipeline(pipeline)) {
        KTAVPipelineInterface* preview = AsPipeline(pipeline);
        if (!preview->HasNDISink())
            KTAVAssertionFailed();
        preview->RemoveNDISink();
        // Comes after the sink is removed, because UpdateDeviceStandby keeps the decoder awake
        // while an output is active and would ignore a remembered true before that.
        UpdateDeviceStandby(mDeviceStandbyRequested.load(), false);
    } else {
        KTAVAssertionFailed();
    }
    DumpActiveUnits();
}

// The bitmap paths are set on the chosen pipeline once the sink has been added to it.
void KTAVManager::StartCorvaneOutput(const std::string& noSignalPath, const std::string& noSourcePath,
                                     bool onPreview)
{
    StartOutputSink(onPreview ? GetPreviewPipeline() : GetTimeshiftPipeline(), [&](KTAVPipelineInterface& pipeline) {
        pipeline.AddCorvaneSink();
        pipeline.SetCorvaneBitmapPaths(noSignalPath, noSourcePath);
        return pipeline.HasCorvaneSink();
    });
}

// StartCorvaneOutput can place the sink on either pipeline and no record tells which, so the
// preview is asked first and the timeshift next.
void KTAVManager::StopCorvaneOutput()
{
    KTAVUnitPtr chosen = GetPreviewPipeline();
    if (KTAVPipelineInterface* preview = AsPipeline(chosen)) {
        if (!preview->HasCorvaneSink()) {
            KTAVUnitPtr timeshift = GetTimeshiftPipeline();
            if (KTAVPipelineInterface* timeshiftPipeline = AsPipeline(timeshift)) {
                if (!timeshiftPipeline->HasCorvaneSink())
                    KTAVAssertionFailed();
                chosen = timeshift;
            } else {
                KTAVAssertionFailed();
            }
        }
        AsPipeline(chosen)->RemoveCorvaneSink();
        UpdateDeviceStandby(mDeviceStandbyRequested.load(), false);
    } else {
        KTAVAssertionFailed();
    }
    DumpActiveUnits();
}

// Offers the paths to one pipeline after another and stops at the first that accepts them.
void KTAVManager::SetCorvaneBitmapPaths(const std::string& noSignalPath, const std::string& noSourcePath)
{
    if (!IsInitialized())
        KTAVAssertionFailed();
    std::deque<KTAVUnitPtr> candidates;
    {
        CNoxThreadMutexLocker locker(mUnitListMutex);
        candidates.assign(mPipelines.begin(), mPipelines.end());
    }
    // Pushed to the front in reverse, so the order tried is preview, timeshift, then the list.
    // Both may appear twice, which does no harm since the first success ends the search; a null
    // candidate is passed over by the cast.
    candidates.push_front(GetTimeshiftPipeline());
    candidates.push_front(GetPreviewPipeline());
    for (const KTAVUnitPtr& candidate : candidates) {
        KTAVPipelineInterface* pipeline = AsPipeline(candidate);
        if (pipeline != nullptr && pipeline->SetCorvaneBitmapPaths(noSignalPath, noSourcePath).Succeeded())
            return;
    }
}

// Carries a running sink from one pipeline to the other without recreating it. For example,
// toTimeshift true with corvane false takes the NDI sink from the preview to the timeshift. It
// does nothing unless both pipelines exist and the source holds such a sink.
void KTAVManager::MoveOutputSink(bool toTimeshift, bool corvane)
{
    KTAVUnitPtr preview = GetPreviewPipeline();
    KTAVUnitPtr timeshift = GetTimeshiftPipeline();
    const KTAVUnitPtr& from = toTimeshift ? preview : timeshift;
    const KTAVUnitPtr& to = toTimeshift ? timeshift : preview;
    KTAVPipelineInterface* source = AsPipeline(from);
    KTAVPipelineInterface* destination = AsPipeline(to);
    if (source == nullptr || destination == nullptr)
        return;
    if (!(corvane ? source->HasCorvaneSink() : source->HasNDISink()))
        return;
    std::shared_ptr<KTAVSink> sink = source->RemoveOutputSink(corvane);
    if (!sink)
        return;
    // The sink gets its new owner before the destination takes it on.
    sink->SetOwner(to);
    if (!destination->AttachOutputSink(sink).Succeeded()) {
        KTAVAssertionFailed();
        // The source has already given the sink up and the destination refused it, so no pipeline
        // is left to deinitialise it.
        sink->Deinit();
    }
}

// Only a sink on the preview pipeline counts here, whereas the Corvane check also looks at the
// timeshift.
bool KTAVManager::IsNDIOutputActive()
{
    KTAVUnitPtr pipeline = GetPreviewPipeline();
    return IsPreviewPipeline(pipeline) && AsPipeline(pipeline)->HasNDISink();
}

bool KTAVManager::IsCorvaneOutputActive()
{
    KTAVUnitPtr preview = GetPreviewPipeline();
    if (IsPreviewPipeline(preview) && AsPipeline(preview)->HasCorvaneSink())
        return true;
    KTAVPipelineInterface* timeshift = AsPipeline(GetTimeshiftPipeline());
    return timeshift != nullptr && timeshift->HasCorvaneSink();
}

namespace {

// Creating the sink is the test itself. The probe is taken out of the manager and deinitialised at
// once, so asking leaves no sink behind.
bool TryMakeSink(KTAVManager& manager, int32_t sinkType)
{
    KTAVUnitPtr sink;
    const bool made =
        manager.CreateSink(KTAVSinkCreationDescriptor{sinkType, 0, false, false}, sink, nullptr, true).Succeeded();
    if (made && sink) {
        manager.ReleaseUnit(sink);
        sink->Deinit();
    }
    return made;
}

} // namespace

bool KTAVManager::IsNDISinkAvailable()
{
    return TryMakeSink(*this, kNDISinkType);
}

bool KTAVManager::IsCorvaneSinkAvailable()
{
    return TryMakeSink(*this, kCorvaneSinkType);
}

// The device path travels only when a source is added. RemoveSourceFromPipeline builds its
// descriptor without one.
void KTAVManager::AddSourceToPipeline(const KTAVUnitPtr& pipeline, const KTAVSourceSelector& selector)
{
    KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
    if (pipelineInterface == nullptr)
        return;
    if (!IsInitialized())
        KTAVAssertionFailed();
    KTAVSourceDescriptor descriptor = SelectedSource(selector);
    descriptor.mDevicePath = selector.sourceDevicePath;
    pipelineInterface->AddSource(descriptor);
}

// With deinitialiseOnly the pipeline is asked to deinitialise the source, otherwise to remove it;
// both requests name the source by the same descriptor.
void KTAVManager::RemoveSourceFromPipeline(const KTAVUnitPtr& pipeline, const KTAVSourceSelector& selector,
                                           bool deinitialiseOnly)
{
    KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline);
    if (pipelineInterface == nullptr)
        return;
    if (!IsInitialized())
        KTAVAssertionFailed();
    // The pipeline finds its source by type, usage and owner.
    const KTAVSourceDescriptor descriptor = SelectedSource(selector);
    if (deinitialiseOnly)
        pipelineInterface->DeinitSource(descriptor);
    else
        pipelineInterface->RemoveSource(descriptor);
}

// An unknown ID is ignored without a report, as in the other two methods that take an ID.
void KTAVManager::AddSourceToPipelineByID(const std::string& pipelineID, const KTAVSourceSelector& selector)
{
    KTAVUnitPtr pipeline;
    if (FindPipelineByID(pipelineID, &pipeline).Succeeded())
        AddSourceToPipeline(pipeline, selector);
}

void KTAVManager::RemoveSourceFromPipelineByID(const std::string& pipelineID, const KTAVSourceSelector& selector)
{
    KTAVUnitPtr pipeline;
    if (FindPipelineByID(pipelineID, &pipeline).Succeeded())
        RemoveSourceFromPipeline(pipeline, selector, false);
}

void KTAVManager::SelectDefaultAudioByID(const std::string& pipelineID)
{
    KTAVUnitPtr pipeline;
    if (FindPipelineByID(pipelineID, &pipeline).Succeeded()) {
        if (KTAVPipelineInterface* pipelineInterface = AsPipeline(pipeline))
            pipelineInterface->SelectDefaultAudio();
    }
}

// Answers the main source of the standby type only if its device name contains the expected model
// text; any other device counts as none.
KTAVUnitPtr KTAVManager::FindStandbyDevice()
{
    KTAVUnitPtr source;
    if (!FindSource(kStandbyDeviceSourceType, kMainSourceUsageType, source, nullptr).Succeeded() || !source)
        return nullptr;
    if (source->GetStringProperty(kKTAVPropDeviceName).find(kKTAVDeviceModelOspreySPlus) == std::string::npos)
        return nullptr;
    return source;
}

// Combines the caller's wish with the outputs: standby true while an NDI or Corvane output is
// active still leaves the decoder awake. With remember set, the wish is also kept in
// mDeviceStandbyRequested, which the output stops apply again.
void KTAVManager::UpdateDeviceStandby(bool standby, bool remember)
{
    {
        std::lock_guard<std::mutex> lock(mStandbyMutex);
        mDeviceStandbyRequests.emplace_back(standby, remember);
    }
    KTAVUnitPtr device = FindStandbyDevice();
    auto* source = dynamic_cast<KTAVSource*>(device.get());
    if (source == nullptr)
        return;
    if (remember)
        mDeviceStandbyRequested.store(standby);
    const bool outputActive = IsNDIOutputActive() || IsCorvaneOutputActive();
    source->SetVideoDecoderStandby(standby && !outputActive);
}

void KTAVManager::RecreateDeviceUnit()
{
    KTAVUnitPtr device = FindStandbyDevice();
    if (auto* source = dynamic_cast<KTAVSource*>(device.get()))
        source->RecreateVideoDecoder();
}

// The pair is entry count, then total size in megabytes. Only the RAM pool is measured, so asking
// for another pool, or having no pool, gives two zeros.
std::pair<int64_t, int64_t> KTAVManager::GetMemoryPoolUsage(bool ramPool) const
{
    std::shared_ptr<KTAVMemoryPoolRAM> pool = GetMemoryPoolRAM();
    if (!ramPool || !pool)
        return {0, 0};
    return {static_cast<int64_t>(pool->GetEntryCount()), pool->GetTotalSizeMB()};
}

std::shared_ptr<KTAVVideoFormat> KTAVManager::GetCanvasVideoFormat(const KTAVUnitPtr& unit)
{
    const KTCSizeInteger size = GetCanvasSize(unit);
    KTAVFourCC fourCC;
    int32_t colorValue;
    {
        // Both values are copied in one locked step, so they belong to the same canvas setting.
        // Size and frame rate come from their own getters, outside this lock.
        std::lock_guard<std::mutex> lock(mCanvasMutex);
        fourCC = mCanvasFormat.mFourCC;
        colorValue = mCanvasFormat.mColorValue;
    }
    return std::make_shared<KTAVVideoFormat>(KTAVVideoFormat::MakeSize(size.width, size.height), fourCC, colorValue,
                                             GetCanvasFramerate(unit, false));
}

KTAVTimeshiftState KTAVManager::GetTimeshiftState() const
{
    return mTimeshiftInformation ? mTimeshiftInformation->GetTimeshiftState() : 0;
}

// A configured name is matched against the object IDs in the list, and a name without a match
// gives null. The pipeline from GetPreviewPipeline is the answer only when no name is set.
KTAVUnitPtr KTAVManager::FindPreviewPipeline()
{
    const std::string name = GetPreviewPipelineName();
    if (name.empty())
        return GetPreviewPipeline();
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& pipeline : mPipelines) {
        if (pipeline->GetObjectID() == name)
            return pipeline;
    }
    return nullptr;
}

bool KTAVManager::IsPreviewPipelineRecording()
{
    KTAVUnitPtr pipeline = FindPreviewPipeline();
    // Must return here, because a search with an empty owner would match a recorder on any
    // pipeline.
    if (!pipeline)
        return false;
    KTAVUnitPtr recorder;
    return FindSink(kKTAVRecorderSinkType, recorder, pipeline, std::string()).Succeeded();
}

KTAVResult KTAVManager::AddPreviewLiveCommentarySource()
{
    KTAVUnitPtr pipeline = FindPreviewPipeline();
    // IsPreviewPipeline is false for null, so a missing pipeline ends as ErrNotFound and the cast
    // is never null where it is used.
    return IsPreviewPipeline(pipeline) ? AsPipeline(pipeline)->AddExtraSource()
                                       : KTAVResult(KTAVResult::ErrNotFound);
}

KTAVResult KTAVManager::RemovePreviewLiveCommentarySource()
{
    KTAVUnitPtr pipeline = FindPreviewPipeline();
    return IsPreviewPipeline(pipeline) ? AsPipeline(pipeline)->RemoveExtraSource()
                                       : KTAVResult(KTAVResult::ErrNotFound);
}


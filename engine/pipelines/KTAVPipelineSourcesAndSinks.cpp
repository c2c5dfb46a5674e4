// The pipeline's sources and output sinks: making them through the engine
// manager with the pipeline as owner, registering them with the processor,
// the audio routing, the snapshot request and the video renderer's limits.

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipeline.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kMetalVideoRendererType = 3;
constexpr int32_t kNDISinkType = 8;
// Sink and source types are numbered separately, so the two 9s do not clash: one goes to FindSink
// and CreateSink, the other to FindSource.
constexpr int32_t kCorvaneSinkType = 9;
constexpr int32_t kCorvaneSourceType = 9;
constexpr int32_t kMainUsageType = 1;

KTCSizeInteger CorvaneMaximumResolution(const KTAVCorvaneSettings& corvane)
{
    return KTCSizeInteger{corvane.maxResolutionWidth, corvane.maxResolutionHeight};
}

} // namespace

// Sources.

void KTAVPipeline::UpdateHasWorkingSource()
{
    // Reads mProcessor unchecked, so callers hold mUnitMutex and have made sure there is a
    // processor, as AddSource and RemoveSource do.
    const bool hasWorkingSource = mProcessor->HasVideoSource();
    // Observers hear of changes only. A second video source added beside a first leaves the flag
    // true and sends nothing, which is why RegisterOutputSink gives a new sink the current value
    // itself.
    if (hasWorkingSource == mHasWorkingSource)
        return;
    // Stored before the notification, so that an observer that leads back here finds the new value
    // and stops at the comparison above.
    mHasWorkingSource = hasWorkingSource;
    KTAVPropertyKVPair pair(KVCPropertyTypeBool, kKTAVPropHasWorkingSource);
    pair.value.boolValue = hasWorkingSource;
    NotifyPropertyChanged(pair);
}

// Makes a source owned by this pipeline, gives it output pins and only then hands it to the
// processor, so the processor gets no source whose pins could not be made. Any failure on the way
// gives a null return, and the error code itself is not passed on.
std::shared_ptr<KTAVSource> KTAVPipeline::AddSource(const KTAVSourceDescriptor& descriptor)
{
    if (descriptor.mSourceType == 0)
        KTAVAssertionFailed();
    if (descriptor.mUsageType == 0)
        KTAVAssertionFailed();

    KTAVUnitPtr unit;
    KTAVResult result = KTAVManager::GetInstance()->CreateSource(
        KTAVSourceCreationDescriptor{descriptor.mSourceType, descriptor.mUsageType}, unit, GetSelf(), false);
    auto source = std::dynamic_pointer_cast<KTAVSource>(unit);
    // A factory that made no source leaves nothing to give pins to.
    if (result.Succeeded() && !source)
        result = KTAVResult::ErrInvalidParameter;
    if (result.Succeeded())
        result = source->CreateOutputPins(KTAVPinQueueModePull);

    {
        CNoxThreadMutexLocker locker(mUnitMutex);
        if (!mProcessor) {
            KTAVAssertionFailed();
        } else {
            if (result.Succeeded())
                mProcessor->AddSource(source);
            // Runs after a failed creation too. The processor's sources are then unchanged, so the
            // flag normally stays as it was and nothing is sent.
            UpdateHasWorkingSource();
        }
    }
    return result.Succeeded() ? source : nullptr;
}

// The processor lets go of the source under mUnitMutex before the manager releases it. The lock
// covers just that step, so the release and the final Deinit run without this function holding it.
void KTAVPipeline::RemoveSource(const KTAVSourceDescriptor& descriptor)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    KTAVUnitPtr unit;
    if (manager->FindSource(descriptor.mSourceType, descriptor.mUsageType, unit, self).Succeeded()) {
        unit->Deinit();
        {
            CNoxThreadMutexLocker locker(mUnitMutex);
            if (!mProcessor)
                KTAVAssertionFailed();
            else
                mProcessor->RemoveSource(std::dynamic_pointer_cast<KTAVSource>(unit));
        }
        // Ownership is checked first so that a unit belonging to someone else is not released from
        // here. The local pointer keeps the object alive past the release for the calls that
        // follow.
        if (unit->IsDirectlyOwnedBy(self))
            manager->ReleaseUnit(unit);
        unit->Deinit();
        unit.reset();
    }
    // Done even if no source was found, so the working-source flag agrees with the processor
    // whenever this returns.
    CNoxThreadMutexLocker locker(mUnitMutex);
    if (mProcessor)
        UpdateHasWorkingSource();
}

// Stops the source without removing it: the processor and the manager keep their references,
// unlike after RemoveSource.
void KTAVPipeline::DeinitSource(const KTAVSourceDescriptor& descriptor)
{
    KTAVUnitPtr unit;
    if (KTAVManager::GetInstance()
            ->FindSource(descriptor.mSourceType, descriptor.mUsageType, unit, GetSelf())
            .Succeeded())
        unit->Deinit();
}

// Searches by main usage; the type passed is 0, a value AddSource asserts against for a real
// source. If the search fails, the caller's pointer is left as it was.
KTAVResult KTAVPipeline::GetMainSource(std::shared_ptr<KTAVSource>& source)
{
    KTAVUnitPtr unit;
    KTAVResult result = KTAVManager::GetInstance()->FindSource(0, kMainUsageType, unit, GetSelf());
    if (result.Succeeded())
        source = std::dynamic_pointer_cast<KTAVSource>(unit);
    return result;
}

// Without a processor the size is zero by zero, so callers must be ready for an empty size and not
// divide by it.
KTCSizeInteger KTAVPipeline::GetMaxSourceResolution() const
{
    CNoxThreadMutexLocker locker(mUnitMutex);
    return mProcessor ? mProcessor->GetMaxSourceResolution() : KTCSizeInteger{};
}

// A rate of 0.0 stands for a pipeline without a processor, so it must not be used as a divisor
// unchecked.
double KTAVPipeline::GetMaxSourceFramerate() const
{
    CNoxThreadMutexLocker locker(mUnitMutex);
    return mProcessor ? mProcessor->GetMaxSourceFramerate() : 0.0;
}

// Audio routing and snapshots.

KTAVResult KTAVPipeline::ConfigureAudioMixerRouting(const std::vector<KTAVSourceDescriptor>& sources,
                                                    const std::string& sinkID)
{
    CNoxThreadMutexLocker locker(mUnitMutex);
    if (!mProcessor) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // The main source is needed even when the caller names other sources, because its ID goes to
    // the processor with every routing. Whatever the lookup's own error was, callers see
    // ErrNotFound.
    KTAVSourceDescriptor mainSource;
    KTAVResult result = KTAVManager::GetInstance()->FindMainSourceDescriptor(GetObjectID(), mainSource);
    if (!result.Succeeded()) {
        result.SetCode(KTAVResult::ErrNotFound);
        return result;
    }
    // An empty list means the main source alone. AddRecorder relies on this when it records
    // without named sources.
    std::vector<KTAVSourceDescriptor> routed = sources;
    if (routed.empty())
        routed.push_back(mainSource);
    return mProcessor->RouteAudioSources(routed, mainSource.mID, sinkID);
}

// Routes the main source to the sink by passing an empty list. The mutex is taken here and again
// in the call below, so mUnitMutex has to allow the same thread to lock it twice.
KTAVResult KTAVPipeline::ConfigureAudioMixerRoutingForSink(const std::string& sinkID)
{
    CNoxThreadMutexLocker locker(mUnitMutex);
    if (!mProcessor)
        KTAVAssertionFailed();
    return ConfigureAudioMixerRouting({}, sinkID);
}

std::vector<KTAVSourceDescriptor> KTAVPipeline::GetAudioMixerRouting(const std::string& sinkID) const
{
    CNoxThreadMutexLocker locker(mUnitMutex);
    return mProcessor ? mProcessor->GetRoutedSinks(sinkID) : std::vector<KTAVSourceDescriptor>();
}

// Only the directory is checked, and before the lock is taken, so no file access happens under
// mUnitMutex here. Ok means that the processor was given the request, not that a picture has been
// written.
KTAVResult KTAVPipeline::SetSnapshotPath(const std::string& path, int32_t maxWidth)
{
    const std::string directory = NoxFile_GetDirectory(path);
    if (directory.empty() || !NoxFile_DirectoryExists(directory))
        return KTAVResult::ErrInvalidPath;
    CNoxThreadMutexLocker locker(mUnitMutex);
    if (!mProcessor)
        return KTAVResult::ErrNotInitialized;
    mProcessor->RequestSnapshot(path, maxWidth);
    return KTAVResult::Ok;
}

// The middle number has no effect: a call with 5 and 640 asks for the same snapshot as the
// two-argument form with 640.
KTAVResult KTAVPipeline::SetSnapshotPath(const std::string& path, int32_t /*unused*/, int32_t maxWidth)
{
    return SetSnapshotPath(path, maxWidth);
}

KTAVResult KTAVPipeline::RequestSnapshotAndReloadSource(const std::string& path, int32_t data, int32_t width)
{
    const KTAVResult result = SetSnapshotPath(path, data, width);
    if (result.Succeeded()) {
        KTAVUnitPtr source;
        KTAVManager::GetInstance()->FindSource(0, 1, source, GetSelf());
    }
    return result;
}

// Output sinks.

KTAVResult KTAVPipeline::AddNDISink()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr sink;
    KTAVResult result =
        manager->CreateSink(KTAVSinkCreationDescriptor{kNDISinkType, 0, false, true}, sink, GetSelf(), true);
    // The limits are set before the processor gets the sink, and the sink is set running last, so
    // it does not start with unset limits. They come from the corvane settings, which this sink
    // shares.
    if (result.Succeeded()) {
        const KTAVEngineSettings settings = manager->GetEngineSettings();
        sink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution, CorvaneMaximumResolution(settings.corvane));
        sink->SetDoubleProperty(kKTAVPropCorvaneMaximumFrameRate, settings.corvane.maxFramerateFps);
        {
            CNoxThreadMutexLocker locker(mUnitMutex);
            if (mProcessor)
                mProcessor->AddSink(std::dynamic_pointer_cast<KTAVSink>(sink));
        }
        sink->SetUnitState(KTAVUnitStateRunning);
    }
    // The default audio is chosen again whether or not the sink was made, and after the inner lock
    // has ended.
    SelectDefaultAudio();
    return result;
}

// Removes one sink of the type per call, found by type and owner since the ID is empty. With none
// there, the failed lookup is returned and only the audio selection runs.
KTAVResult KTAVPipeline::RemoveOutputSinkOfType(int32_t sinkType)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    KTAVUnitPtr sink;
    const KTAVResult result = manager->FindSink(sinkType, sink, self, std::string());
    if (result.Succeeded()) {
        {
            // The processor drops the sink first, so that it no longer holds it as an output when
            // Deinit takes it down.
            CNoxThreadMutexLocker locker(mUnitMutex);
            if (mProcessor)
                mProcessor->RemoveSink(std::dynamic_pointer_cast<KTAVSink>(sink));
        }
        if (sink->IsDirectlyOwnedBy(self))
            manager->ReleaseUnit(sink);
        sink->Deinit();
        sink.reset();
    }
    SelectDefaultAudio();
    return result;
}

KTAVResult KTAVPipeline::RemoveNDISink()
{
    return RemoveOutputSinkOfType(kNDISinkType);
}

KTAVResult KTAVPipeline::RemoveCorvaneSink()
{
    return RemoveOutputSinkOfType(kCorvaneSinkType);
}

bool KTAVPipeline::HasSinkOfType(int32_t sinkType)
{
    KTAVUnitPtr sink;
    return KTAVManager::GetInstance()->FindSink(sinkType, sink, GetSelf(), std::string()).Succeeded();
}

bool KTAVPipeline::HasNDISink()
{
    return HasSinkOfType(kNDISinkType);
}

bool KTAVPipeline::HasCorvaneSink()
{
    return HasSinkOfType(kCorvaneSinkType);
}

// Shared by a newly made Corvane sink and by any sink coming back through AttachOutputSink, which
// may also be an NDI sink. The caller sets the sink running afterwards.
void KTAVPipeline::RegisterOutputSink(const KTAVUnitPtr& sink)
{
    // The sink hears of the Corvane device's signal and of this pipeline's
    // sources; the entry refers to it weakly, so it may go first.
    const KVOItem entry = KVOItem::FromWeak(std::weak_ptr<KVObserver>(sink));
    KTAVUnitPtr corvaneSource;
    // The device source is searched for without an owner, as it need not belong to this pipeline.
    // If there is none, the sink simply does not observe a signal state.
    if (KTAVManager::GetInstance()->FindSource(kCorvaneSourceType, kMainUsageType, corvaneSource, nullptr).Succeeded())
        corvaneSource->AddPropertyObserver(entry, kKTAVPropDeviceSignalState);
    AddPropertyObserver(entry, kKTAVPropHasWorkingSource);

    CNoxThreadMutexLocker locker(mUnitMutex);
    if (!mProcessor) {
        KTAVAssertionFailed();
        return;
    }
    mProcessor->AddSink(std::dynamic_pointer_cast<KTAVSink>(sink));
    // Observers are told of later changes only, so the starting value is set by hand. It is read
    // under the lock that AddSource and RemoveSource hold while changing the sources.
    sink->SetBoolProperty(kKTAVPropCorvaneHasSource, mProcessor->HasVideoSource());
}

KTAVResult KTAVPipeline::AddCorvaneSink()
{
    KTAVUnitPtr sink;
    KTAVResult result = KTAVManager::GetInstance()->CreateSink(
        KTAVSinkCreationDescriptor{kCorvaneSinkType, 0, false, true}, sink, GetSelf(), true);
    if (result.Succeeded()) {
        RegisterOutputSink(sink);
        sink->SetUnitState(KTAVUnitStateRunning);
    }
    SelectDefaultAudio();
    return result;
}

// The paths go straight to the existing sink and are not kept here, so they have to be set after
// the sink is added; without one the lookup's error is returned.
KTAVResult KTAVPipeline::SetCorvaneBitmapPaths(const std::string& noSignalPath, const std::string& noSourcePath)
{
    KTAVUnitPtr sink;
    const KTAVResult result =
        KTAVManager::GetInstance()->FindSink(kCorvaneSinkType, sink, GetSelf(), std::string());
    if (result.Succeeded()) {
        sink->SetStringProperty(kKTAVPropCorvaneNoSignalBitmapPath, noSignalPath);
        sink->SetStringProperty(kKTAVPropCorvaneNoSourceBitmapPath, noSourcePath);
    }
    return result;
}

// Parts the sink from the processor but neither releases nor deinitialises it, unlike
// RemoveOutputSinkOfType. The returned sink can therefore be put back, here or in another
// pipeline, with AttachOutputSink. Null means that no such sink was found.
std::shared_ptr<KTAVSink> KTAVPipeline::RemoveOutputSink(bool corvane)
{
    KTAVUnitPtr unit;
    if (!KTAVManager::GetInstance()
             ->FindSink(corvane ? kCorvaneSinkType : kNDISinkType, unit, GetSelf(), std::string())
             .Succeeded())
        return nullptr;
    auto sink = std::dynamic_pointer_cast<KTAVSink>(unit);
    {
        CNoxThreadMutexLocker locker(mUnitMutex);
        if (mProcessor)
            mProcessor->RemoveSink(sink);
    }
    SelectDefaultAudio();
    return sink;
}

KTAVResult KTAVPipeline::AttachOutputSink(const std::shared_ptr<KTAVSink>& sink)
{
    if (!sink)
        return KTAVResult::ErrNullPointer;
    RegisterOutputSink(sink);
    sink->SetUnitState(KTAVUnitStateRunning);
    SelectDefaultAudio();
    return KTAVResult::Ok;
}

KTAVResult KTAVPipeline::AddPreviewSink(uintptr_t previewTarget, bool disableAutoGPU)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    KTAVUnitPtr sink;
    KTAVResult result =
        manager->CreateSink(KTAVSinkCreationDescriptor{kPreviewSinkType, previewTarget, false, false}, sink, self,
                            true);
    // The renderer is looked up only after the preview sink has been created. If it cannot be
    // found, that error becomes the result and the processor is not given the sink.
    if (result.Succeeded() && disableAutoGPU) {
        KTAVUnitPtr renderer;
        result = manager->FindSink(kMetalVideoRendererType, renderer, self, std::string());
        if (result.Succeeded())
            renderer->SetBoolProperty(kKTAVPropAutoSelectGPU, false);
    }
    if (result.Succeeded()) {
        CNoxThreadMutexLocker locker(mUnitMutex);
        if (mProcessor)
            mProcessor->AddSink(std::dynamic_pointer_cast<KTAVSink>(sink));
        else
            KTAVAssertionFailed();
    }
    return result;
}

// Needs the renderer to exist already; without one nothing is set and ErrUnknown is returned. The
// recording state picks which pair of limits, size and rate, applies.
KTAVResult KTAVPipeline::UpdateVideoRendererSettings(const KTAVEngineSettings& settings, bool enableRendering)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr self = GetSelf();
    KTAVUnitPtr renderer;
    if (!manager->FindSink(kMetalVideoRendererType, renderer, self, std::string()).Succeeded())
        return KTAVResult::ErrUnknown;

    const std::shared_ptr<KTAVVideoFormat> canvas = manager->GetCanvasVideoFormat(self);
    const bool recording = manager->IsPreviewPipelineRecording();
    const KTCSizeInteger limit =
        recording ? settings.maxPreviewDuringRecordingResolution : settings.maxPreviewResolution;
    const double limitRate =
        recording ? settings.maxPreviewDuringRecordingFrameRateFps : settings.maxPreviewFramerateFps;

    // Only heights are compared: a canvas lower than the limit is the limit.
    KTCSizeInteger maximum = limit;
    // With a limit of 1920x1080, a 1280x720 canvas gives 1280x720, while a 3840x2160 canvas keeps
    // 1920x1080. A canvas height of 0 also keeps the limit, so an unset canvas cannot shrink the
    // preview to nothing.
    if (canvas->mHeight > 0 && limit.height > canvas->mHeight)
        maximum = KTCSizeInteger{canvas->mWidth, canvas->mHeight};
    const bool skipFrames = KTAVIsFrameRateMuchHigher(canvas->mFrameRate.GetRate(), limitRate);

    renderer->SetSizeProperty(kKTAVPropVideoRendererMaximumResolution, maximum);
    renderer->SetBoolProperty(kKTAVPropSkipFramesRenderer, skipFrames);
    renderer->SetBoolProperty(kKTAVPropShowFrameRateOverlay, settings.showFrameRateOverlayInPreview);
    renderer->SetBoolProperty(kKTAVPropEnableRendering, enableRendering, true);
    return KTAVResult::Ok;
}


/*
 * Carries a pipeline through its life: it creates the processor and units, switches their state
 * together with the recordings' units, applies settings and takes everything down again. Settings
 * arrive either directly on the caller's thread or as tasks on a queue with one worker, and both
 * ways end in ApplyConfiguration. Shared pointers are copied or swapped under short locks and used
 * or dropped after them, which keeps foreign code from running under the GPU or unit mutex.
 * Teardown goes in the opposite direction, with the queue ended first, then the processor, then
 * the base unit.
 */
#include "engine/pipelines/KTAVPipeline.h"
#include "engine/core/KTAVConstantsUnitTypes.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxDispatchQueue.h"

#include <utility>

namespace {

constexpr int32_t kProcessorFilterType = 1;

// Shared by the constructor and GetConfigurationQueueName, so the reported name matches the
// queue's; type 1 gives "config.KTAVPipeline(type=1)".
std::string ConfigurationQueueName(int32_t pipelineType)
{
    return "config.KTAVPipeline(type=" + std::to_string(pipelineType) + ")";
}

} // namespace

KTAVPipeline::KTAVPipeline(int32_t pipelineType, const KVCMap* properties)
    : KTAVUnit("KTAVPipeline", properties != nullptr ? properties : KTAVPipeline::GetPropertyList(), 0, 0),
      mPipelineType(pipelineType),
      mConfigurationQueue(std::make_unique<NoxDispatchQueue>(ConfigurationQueueName(pipelineType), 1))
{
    if (pipelineType == KTAVPipelineTypeUnknown)
        KTAVAssertionFailed();
}

KTAVPipeline::~KTAVPipeline()
{
    // The subclass part is already gone here, so virtual calls made from Shutdown would reach only
    // this class's versions; that is why subclasses call it earlier themselves.
    Shutdown();
}

void KTAVPipeline::Shutdown()
{
    // The queue stops before the pipeline is taken down: a waiting task that
    // the worker started meanwhile would apply settings to a pipeline being
    // destroyed, and none that waits may run.
    std::unique_ptr<NoxDispatchQueue> queue;
    {
        // Once the pointer is swapped out, Dispatch finds no queue and drops its task, so nothing
        // new can be posted while the old queue drains.
        std::lock_guard<std::mutex> lock(mConfigurationQueueMutex);
        queue.swap(mConfigurationQueue);
    }
    // Outside the mutex: a task that is still running may post again.
    queue.reset();

    CNoxThreadMutexLocker locker(mConfigurationMutex);
    if (IsInitialized()) {
        KTAVAssertionFailed();
        // Shutdown runs inside destructors, where an escaping exception would end the process.
        try {
            Deinit();
        } catch (...) {
        }
    }
}

const KVCMap* KTAVPipeline::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVPipeline>(KTAVUnit::GetPropertyList())
            .Int(kKTAVPropGPUID, KVCPropertyAccessReadOnly, nullptr, &KTAVPipeline::GetGPUID)
            .String(kKTAVPropGPUName, KVCPropertyAccessReadOnly, nullptr, &KTAVPipeline::GetGPUName)
            .Bool(kKTAVPropHasWorkingSource, KVCPropertyAccessReadOnly, nullptr, &KTAVPipeline::GetHasWorkingSource)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

std::shared_ptr<KTAVPipeline> KTAVPipeline::GetSelfPipeline()
{
    // An empty GetSelf result stays empty through the cast; InitPipeline tests for that.
    return std::static_pointer_cast<KTAVPipeline>(GetSelf());
}

std::string KTAVPipeline::GetConfigurationQueueName() const
{
    return ConfigurationQueueName(mPipelineType);
}

// GPU and properties.

int64_t KTAVPipeline::GetGPUID() const
{
    std::lock_guard<std::mutex> lock(mGPUMutex);
    return mGPU ? mGPU->GetID() : -1;
}

std::string KTAVPipeline::GetGPUName() const
{
    std::lock_guard<std::mutex> lock(mGPUMutex);
    return mGPU ? mGPU->GetName() : std::string();
}

bool KTAVPipeline::GetHasWorkingSource() const
{
    return mHasWorkingSource;
}

KTAVResult KTAVPipeline::GetGPU(std::shared_ptr<KTAVGPUInterface>* gpu) const
{
    std::lock_guard<std::mutex> lock(mGPUMutex);
    if (gpu == nullptr || !mGPU) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    *gpu = mGPU;
    return KTAVResult::Ok;
}

KTAVResult KTAVPipeline::SetGPU(const std::shared_ptr<KTAVGPUInterface>& gpu)
{
    if (!gpu) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Declared before the lock and so destroyed after it: if this was the last reference to the
    // old GPU, its destructor runs with mGPUMutex free.
    std::shared_ptr<KTAVGPUInterface> previous;
    std::lock_guard<std::mutex> lock(mGPUMutex);
    previous.swap(mGPU);
    mGPU = gpu;
    return KTAVResult::Ok;
}

std::shared_ptr<KTAVProcessor> KTAVPipeline::GetProcessor() const
{
    // The returned copy keeps the processor alive for the caller even if Deinit takes it out of
    // the pipeline right afterwards.
    CNoxThreadMutexLocker locker(mUnitMutex);
    return mProcessor;
}

KTAVEngineSettings KTAVPipeline::GetSettings() const
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    return mSettings;
}

std::vector<KTAV_Recording::KTAVRecordingMetaData> KTAVPipeline::GetRecordings() const
{
    CNoxThreadMutexLocker locker(mRecordingsMutex);
    return mRecordings;
}

// Life cycle.

KTAVResult KTAVPipeline::Init()
{
    return InitPipeline(false);
}

KTAVResult KTAVPipeline::InitPipeline(bool stayPaused)
{
    // Held to the end of the method, so settings applied from another thread wait until the
    // pipeline is fully set up or has failed.
    CNoxThreadMutexLocker configurationLocker(mConfigurationMutex);
    std::shared_ptr<KTAVPipeline> self = GetSelfPipeline();
    if (!self) {
        // Units take the pipeline as owner: made without one, they would stay
        // in the engine manager's lists after the pipeline's Deinit.
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }

    KTAVUnitPtr unit;
    KTAVResult result = KTAVManager::GetInstance()->CreateFilter(
        KTAVFilterCreationDescriptor{kProcessorFilterType, false}, unit, self, true);
    if (result.Succeeded()) {
        // Outlives the locker below, so a replaced processor is let go only after the unit mutex
        // is free.
        std::shared_ptr<KTAVProcessor> previous;
        CNoxThreadMutexLocker locker(mUnitMutex);
        previous.swap(mProcessor);
        mProcessor = std::dynamic_pointer_cast<KTAVProcessor>(unit);
    }
    if (result.Succeeded())
        result = InitPipelineUnits();
    if (result.Succeeded() && mPipelineType == KTAVPipelineTypePreview) {
        result = SelectVideoEncoder(self);
        if (!result.Succeeded())
            KTAVAssertionFailed();
    }
    // The threads start last, when the units exist and, for a preview, the encoder is chosen;
    // after any earlier failure they are never started.
    if (result.Succeeded()) {
        CNoxThreadMutexLocker locker(mUnitMutex);
        // Null when the filter made for type 1 is no processor.
        if (mProcessor)
            mProcessor->StartThreads();
    }
    // Deinit clears up whatever the failed step left behind, while result still holds that step's
    // error for the caller.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    if (!stayPaused)
        SetUnitState(KTAVUnitStateRunning);
    return result;
}

void KTAVPipeline::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    // Works on a copy, so the unit mutex is not held during the processor's Deinit. A repeated
    // Deinit gets an empty pointer and goes straight on to the base class.
    std::shared_ptr<KTAVProcessor> processor = GetProcessor();
    if (processor)
        processor->Deinit();
    // Taken out under the lock and ended outside it: the processor's threads
    // ask this pipeline for its sources' rate while they are being joined.
    std::shared_ptr<KTAVProcessor> ending;
    {
        CNoxThreadMutexLocker locker(mUnitMutex);
        ending.swap(mProcessor);
    }
    if (ending) {
        if (IsOwnerOf(*ending))
            KTAVManager::GetInstance()->ReleaseUnit(ending);
        ending->Deinit();
    }
    KTAVUnit::Deinit();
}

KTAVResult KTAVPipeline::SetUnitState(KTAVUnitState state)
{
    if (state != KTAVUnitStatePaused && state != KTAVUnitStateRunning) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    const KTAVResult result = KTAVUnit::SetUnitState(state);
    if (result.Succeeded()) {
        // Iterates over a copy of the list, so mRecordingsMutex is free while units change state.
        // The result of each recording is dropped: one without encoders does not make the
        // pipeline's own change fail.
        for (const auto& recording : GetRecordings())
            SetRecordingUnitsState(recording.mMisc.mRecordingID, state);
    }
    return result;
}

KTAVResult KTAVPipeline::SetRecordingUnitsState(const std::string& recordingID, KTAVUnitState state)
{
    std::shared_ptr<KTAVPipeline> self = GetSelfPipeline();
    KTAVUnitPtr videoEncoder;
    KTAVUnitPtr aacEncoder;
    KTAVResult result = FindRecordingEncoders(self, recordingID, &videoEncoder, &aacEncoder)
                            ? KTAVResult(KTAVResult::Ok)
                            : KTAVResult(KTAVResult::ErrEncoder);
    KTAVUnitPtr recorder;
    if (result.Succeeded())
        result = KTAVManager::GetInstance()->FindSink(kKTAVRecorderSinkType, recorder, self, recordingID);
    // Both searches come before any state change, so a missing recorder leaves the encoders as
    // they were. The recorder is later used without a null check on the strength of this return.
    if (!result.Succeeded())
        return result;
    if (state != KTAVUnitStatePaused && state != KTAVUnitStateRunning) {
        KTAVAssertionFailed();
        return result;
    }
    // Either encoder may be absent, for instance in a recording with audio only, hence the
    // separate checks.
    if (videoEncoder)
        videoEncoder->SetUnitState(state);
    if (aacEncoder)
        aacEncoder->SetUnitState(state);
    recorder->SetUnitState(state);
    return result;
}

// Settings.

void KTAVPipeline::NotifySettingsChanged(const KTAVEngineSettings& settings)
{
    // The copy fixes the values for the whole call, even if applying them reaches code that
    // changes the caller's object.
    const KTAVEngineSettings copy(settings);
    ApplyConfiguration(copy);
}

void KTAVPipeline::Dispatch(std::function<void()> task)
{
    // Held across the test and the post, so Shutdown cannot take the queue away between the two.
    // Without a queue the task is dropped silently and the caller is not told.
    std::lock_guard<std::mutex> lock(mConfigurationQueueMutex);
    if (mConfigurationQueue)
        mConfigurationQueue->dispatch_async(std::move(task));
}

std::function<void()> KTAVPipeline::MakeConfigurationTask(std::function<void()> work)
{
    // The task keeps the pipeline alive while it runs, so that a pipeline
    // whose last other reference goes meanwhile is destroyed after the task's
    // calls have returned (on the worker, which the queue then lets go),
    // never under them. Once destruction has begun, a task does nothing.
    std::weak_ptr<KTAVObject> weak = weak_from_this();
    // Read before weak is moved into the task. It is false when no shared pointer held the
    // pipeline at posting time; such a task cannot take a reference and runs without one.
    const bool shared = !weak.expired();
    return [weak = std::move(weak), shared, work = std::move(work)] {
        std::shared_ptr<KTAVObject> keep = weak.lock();
        if (shared && !keep)
            return;
        work();
    };
}

void KTAVPipeline::UpdateConfigurationDispatched(KTAVEngineSettings settings)
{
    // The captured this is a plain pointer and keeps nothing alive; the reference taken by the
    // wrapper does that while the work runs. The settings are moved into the task, so later
    // changes by the caller do not reach it.
    Dispatch(MakeConfigurationTask([this, settings = std::move(settings)] {
        const KTAVEngineSettings copy(settings);
        ApplyConfiguration(copy);
    }));
}

void KTAVPipeline::UpdateConfigurationRecordingDispatched(KTAVEngineSettings settings, bool flag)
{
    Dispatch(MakeConfigurationTask([this, settings = std::move(settings), flag] {
        const KTAVEngineSettings copy(settings);
        ApplyConfigurationRecording(copy, flag);
    }));
}

// Empty rather than pure virtual, so a subclass that has nothing to set on a renderer need not
// override it.
void KTAVPipeline::ConfigureVideoRenderer(const KTAVEngineSettings& /*settings*/) {}

void KTAVPipeline::ApplyConfigurationRecording(const KTAVEngineSettings& /*settings*/, bool /*flag*/) {}

#pragma once

#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/pipelines/KTAVPipelineEncoderState.h"
#include "engine/pipelines/KTAVPipelineType.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "engine/settings/KTAVSettingsNotificationInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KTAVGPUInterface;
class KTAVProcessor;
class NoxDispatchQueue;

// One output configuration of the engine: the live preview (type 1) or the
// playback of a recorded file (type 2). A pipeline owns its processor and
// every unit it creates (it passes itself as their owner, so its Deinit
// deinitialises them and releases them from the engine manager), keeps its
// own copy of the engine settings, the recordings that run on it and its
// encoder state, and runs one serial configuration queue.
//
// A subclass supplies the units (InitPipelineUnits) and the audio routing
// (SelectDefaultAudio). Its destructor must call Shutdown first, so that
// the configuration queue is stopped and the pipeline deinitialised while
// the whole object still exists.
//
// Lock order: mConfigurationMutex, then mUnitMutex, then the processor's
// own mutexes; mRecordingsMutex is held only while the list is copied or
// changed. A pipeline is always held by a shared pointer.
class KTAVPipeline : public KTAVUnit, public KTAVSettingsNotificationInterface, public KTAVPipelineInterface {
public:
    // A null map selects the pipeline map. Starts the configuration queue;
    // the pipeline is Uninitialized. A type of 0 is reported.
    KTAVPipeline(int32_t pipelineType, const KVCMap* properties);
    // Runs Shutdown (a no-op when the subclass already did).
    ~KTAVPipeline() override;

    // InitPipeline without staying paused.
    KTAVResult Init() override;
    // Deinitialises the processor (its threads end), releases it, then the
    // unit's Deinit: every child deinitialised, owned children released.
    void Deinit() override;
    // Paused or Running only (else ErrUnknown, nothing changed): the
    // pipeline and its children, then the units of every recording.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    // Applies a copy of the settings on the calling thread.
    void NotifySettingsChanged(const KTAVEngineSettings& settings) override;

    // Makes the processor, the subclass's units, selects the video encoder
    // (preview only) and starts the processor's threads, all under the
    // configuration mutex; Paused, then Running unless stayPaused. A failure
    // leaves the pipeline deinitialised and is the result.
    virtual KTAVResult InitPipeline(bool stayPaused);
    virtual KTAVResult InitPipelineUnits() = 0;
    virtual KTAVResult SelectDefaultAudio() = 0;
    // Posts the application of a copy of the settings to the configuration
    // queue and returns at once; nothing is posted once Shutdown began.
    virtual void UpdateConfigurationDispatched(KTAVEngineSettings settings);
    // Takes the settings as the pipeline's own, under the configuration mutex.
    virtual void ApplyConfiguration(const KTAVEngineSettings& settings);
    // Hook: does nothing here.
    virtual void ConfigureVideoRenderer(const KTAVEngineSettings& settings);
    // Posts ApplyConfigurationRecording with a copy of the settings.
    virtual void UpdateConfigurationRecordingDispatched(KTAVEngineSettings settings, bool flag);
    // Hook: does nothing here.
    virtual void ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool flag);
    // Not built in this pipeline: ErrNotImplemented.
    virtual KTAVResult AddPreviewSink(uintptr_t previewTarget, bool flag);
    virtual KTAVResult UpdateVideoRendererSettings(const KTAVEngineSettings& settings, bool enableRendering);

    // Sets the recording's video encoder, AAC encoder and recorder sink
    // Paused or Running. ErrEncoder without either encoder, ErrNotFound
    // without the recorder sink (nothing is set then).
    KTAVResult SetRecordingUnitsState(const std::string& recordingID, KTAVUnitState state);

    // "GPU ID" (-1 without GPU), "GPU Name" (empty), "Has Working Source".
    int64_t GetGPUID() const;
    std::string GetGPUName() const;
    bool GetHasWorkingSource() const;
    // ErrNullPointer (reported) without an out pointer or without GPU.
    KTAVResult GetGPU(std::shared_ptr<KTAVGPUInterface>* gpu) const override;
    // ErrNullPointer (reported) for an empty pointer, the GPU unchanged.
    KTAVResult SetGPU(const std::shared_ptr<KTAVGPUInterface>& gpu) override;

    int32_t GetPipelineType() const override { return mPipelineType; }
    // Taken under the unit mutex; empty outside InitPipeline to Deinit.
    std::shared_ptr<KTAVProcessor> GetProcessor() const;
    // A copy of the settings the pipeline applies.
    KTAVEngineSettings GetSettings() const;
    // A copy of the recordings that run on the pipeline.
    std::vector<KTAV_Recording::KTAVRecordingMetaData> GetRecordings() const;
    // No lock of its own: callers serialise.
    KTAVPipelineEncoderState& GetEncoderState() { return mEncoderState; }
    const KTAVPipelineEncoderState& GetEncoderState() const { return mEncoderState; }
    // The configuration queue's name: "config.KTAVPipeline(type=N)".
    std::string GetConfigurationQueueName() const;

    // The unit's properties plus "GPU ID", "GPU Name", "Has Working Source"
    // and "Common Observer".
    static const KVCMap* GetPropertyList();

protected:
    // Stops the configuration queue (a running task completes, waiting tasks
    // are dropped unrun, the worker is joined), then deinitialises a
    // pipeline that is still initialised (reported). Every subclass
    // destructor calls it first; later calls do nothing.
    void Shutdown();

    mutable CNoxThreadMutex mConfigurationMutex{true};
    mutable CNoxThreadMutex mUnitMutex{true};
    std::shared_ptr<KTAVProcessor> mProcessor;
    KTAVEngineSettings mSettings;
    mutable CNoxThreadMutex mRecordingsMutex{true};
    std::vector<KTAV_Recording::KTAVRecordingMetaData> mRecordings;
    KTAVPipelineEncoderState mEncoderState;
    // Written under mUnitMutex, read without.
    std::atomic<bool> mHasWorkingSource{false};

private:
    // Posts a task unless the queue is stopped.
    void Dispatch(std::function<void()> task);
    std::shared_ptr<KTAVPipeline> GetSelfPipeline();

    const int32_t mPipelineType;
    // The GPU is set by the engine manager before the pipeline runs and when
    // it reassigns GPUs; the small mutex keeps readers from a torn pointer.
    mutable std::mutex mGPUMutex;
    std::shared_ptr<KTAVGPUInterface> mGPU;
    std::mutex mConfigurationQueueMutex;
    std::unique_ptr<NoxDispatchQueue> mConfigurationQueue;
};

#pragma once

#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/pipelines/KTAVPipelineEncoderState.h"
#include "engine/pipelines/KTAVPipelineType.h"
#include "engine/recording/metadata/KTAVRecordingMetaData.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "engine/settings/KTAVSettingsNotificationInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/geometry/KTCSizeInteger.h"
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
class KTAVSink;
class KTAVSource;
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
    KTAVResult InitPipeline(bool stayPaused) override;
    virtual KTAVResult InitPipelineUnits() = 0;
    KTAVResult SelectDefaultAudio() override = 0;
    // Posts the application of a copy of the settings to the configuration
    // queue and returns at once; nothing is posted once Shutdown began. A
    // running task keeps the pipeline alive; one that has not started when
    // the pipeline's destruction begins never runs.
    void UpdateConfigurationDispatched(KTAVEngineSettings settings) override;
    // Under the configuration mutex: pauses a running pipeline around a
    // change that needs it, hands a change of the recording settings to
    // ApplyConfigurationRecording, takes the settings as the pipeline's own
    // (with the capture device's own encoder for the maker's devices that
    // have one) and, unless only the recording settings changed, runs
    // ConfigureVideoRenderer. Equal settings change nothing, nor do settings
    // of a change older than one already applied (overtaken on its way).
    void ApplyConfiguration(const KTAVEngineSettings& settings) override;
    // Whether applying the settings must pause the pipeline: only while it
    // is Running, when one of the compared entries differs from mSettings.
    bool ConfigurationNeedsPause(const KTAVEngineSettings& settings) const;
    // Hook: does nothing here.
    virtual void ConfigureVideoRenderer(const KTAVEngineSettings& settings);
    // Posts ApplyConfigurationRecording with a copy of the settings.
    virtual void UpdateConfigurationRecordingDispatched(KTAVEngineSettings settings, bool flag);
    // Hook: does nothing here.
    virtual void ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool flag);

    // Sources. AddSource makes the source (owned by this pipeline, not
    // initialised), gives it Pull output pins and registers it with the
    // processor; empty on failure. RemoveSource deinitialises, unregisters
    // and releases the pipeline's source of the descriptor's source and
    // usage type. Both bring "Has Working Source" up to date.
    std::shared_ptr<KTAVSource> AddSource(const KTAVSourceDescriptor& descriptor) override;
    void RemoveSource(const KTAVSourceDescriptor& descriptor) override;
    // Deinitialises the pipeline's source of that kind; it stays registered.
    void DeinitSource(const KTAVSourceDescriptor& descriptor) override;
    // Ok with the pipeline's first main source (usage type 1), else ErrNotFound.
    KTAVResult GetMainSource(std::shared_ptr<KTAVSource>& source);
    // The processor's answers, asked under the unit mutex (so no source
    // joins or leaves it meanwhile); 0 x 0 and 0.0 without a processor.
    KTCSizeInteger GetMaxSourceResolution() const override;
    double GetMaxSourceFramerate() const override;

    // Routes the sources (the main source alone for an empty list) to the
    // sink: ErrNullPointer without a processor, ErrNotFound without a main
    // source, else the processor's routing result.
    KTAVResult ConfigureAudioMixerRouting(const std::vector<KTAVSourceDescriptor>& sources,
                                          const std::string& sinkID);
    KTAVResult ConfigureAudioMixerRoutingForSink(const std::string& sinkID);
    std::vector<KTAVSourceDescriptor> GetAudioMixerRouting(const std::string& sinkID) const;

    // Asks the processor to save its next picture to the file, no wider than
    // maxWidth (0: full size). ErrInvalidPath unless the directory part is an
    // existing directory, ErrNotInitialized without a processor.
    KTAVResult SetSnapshotPath(const std::string& path, int32_t maxWidth);
    KTAVResult SetSnapshotPath(const std::string& path, int32_t unused, int32_t maxWidth);
    KTAVResult RequestSnapshot(const std::string& path, int32_t width) override { return SetSnapshotPath(path, width); }
    KTAVResult RequestSnapshotAndReloadSource(const std::string& path, int32_t data, int32_t width) override;

    // The output sinks: the NDI sink (type 8) and the second Corvane output
    // sink (type 9), made initialised, registered and set Running at once;
    // the default audio is selected again whatever the result.
    KTAVResult AddNDISink() override;
    KTAVResult RemoveNDISink() override;
    bool HasNDISink() override;
    KTAVResult AddCorvaneSink() override;
    KTAVResult RemoveCorvaneSink() override;
    bool HasCorvaneSink() override;
    // ErrNotFound without the Corvane output sink.
    KTAVResult SetCorvaneBitmapPaths(const std::string& noSignalPath, const std::string& noSourcePath) override;
    // Detaches the output sink (type 9 when corvane, else 8) from the
    // processor without stopping it, to move it to another pipeline.
    std::shared_ptr<KTAVSink> RemoveOutputSink(bool corvane) override;
    // Feeds a detached output sink from this pipeline: Ok, or ErrNullPointer.
    KTAVResult AttachOutputSink(const std::shared_ptr<KTAVSink>& sink) override;
    // Makes the preview sink (type 1) for the target, initialised; with
    // disableAutoGPU its Metal video renderer (type 3, made by the preview
    // sink) must exist and gets "Auto-select GPU" false. Registered with the
    // processor on success; it follows the pipeline's state.
    virtual KTAVResult AddPreviewSink(uintptr_t previewTarget, bool disableAutoGPU);
    // The renderer's limits from the settings and the canvas, and "Enable
    // Rendering" (always told). ErrUnknown without a Metal video renderer.
    virtual KTAVResult UpdateVideoRendererSettings(const KTAVEngineSettings& settings, bool enableRendering);
    // Whether the pipeline holds the recorder of its main recording (or any
    // recorder without a main recording), and that recorder's file.
    bool GetMainRecordingFullPath(std::string* path = nullptr) const;
    // The ID of the first recording with clip number 0, or empty.
    std::string GetMainRecordingID() const;
    // The ID of the first live-commentary recording (content type 2), or empty.
    std::string GetContentType2RecordingID() const;

    // Sets the recording's video encoder, AAC encoder and recorder sink
    // Paused or Running. ErrEncoder without either encoder, ErrNotFound
    // without the recorder sink (nothing is set then).
    virtual KTAVResult SetRecordingUnitsState(const std::string& recordingID, KTAVUnitState state);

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
    // The recursive mutex under which units join and leave the processor.
    CNoxThreadMutex& GetUnitMutex() const { return mUnitMutex; }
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
    // The newest change number applied, under mConfigurationMutex.
    uint64_t mAppliedChangeNumber = 0;
    mutable CNoxThreadMutex mRecordingsMutex{true};
    std::vector<KTAV_Recording::KTAVRecordingMetaData> mRecordings;
    KTAVPipelineEncoderState mEncoderState;
    // Written under mUnitMutex, read without.
    std::atomic<bool> mHasWorkingSource{false};

private:
    // Under mUnitMutex with a processor: takes the processor's answer and
    // tells the observers when it changed.
    void UpdateHasWorkingSource();
    KTAVResult RemoveOutputSinkOfType(int32_t sinkType);
    bool HasSinkOfType(int32_t sinkType);
    // Registers an output sink: the weak observer entry on the Corvane
    // device's "Device Signal State" and on "Has Working Source", then the
    // processor and "Corvane Has Source".
    void RegisterOutputSink(const KTAVUnitPtr& sink);
    // Posts a task unless the queue is stopped.
    void Dispatch(std::function<void()> task);
    // The work wrapped so that it holds the pipeline while it runs and is
    // skipped once the pipeline's destruction has begun.
    std::function<void()> MakeConfigurationTask(std::function<void()> work);
    std::shared_ptr<KTAVPipeline> GetSelfPipeline();

    const int32_t mPipelineType;
    // The GPU is set by the engine manager before the pipeline runs and when
    // it reassigns GPUs; the small mutex keeps readers from a torn pointer.
    mutable std::mutex mGPUMutex;
    std::shared_ptr<KTAVGPUInterface> mGPU;
    std::mutex mConfigurationQueueMutex;
    std::unique_ptr<NoxDispatchQueue> mConfigurationQueue;
};

#pragma once

#include "engine/manager/KTAVPipelinePreviewParams.h"
#include "engine/pipelines/KTAVPipeline.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A pipeline for tests: its units are whatever the test's hook makes, its
// audio routing does nothing but count, and it counts and hooks the calls a
// test wants to watch, logging the state changes and the configuration
// hooks in the order they came. Its destructor runs the destruction hook first, then the
// pipeline's shutdown.
class KTAVTestPipeline : public KTAVPipeline {
public:
    using UnitsHook = std::function<KTAVResult(KTAVTestPipeline& pipeline)>;
    using ApplyHook = std::function<void(const KTAVEngineSettings& settings)>;

    explicit KTAVTestPipeline(int32_t pipelineType = KTAVPipelineTypePreview);
    ~KTAVTestPipeline() override;

    // The hook's answer (Ok without one).
    KTAVResult InitPipelineUnits() override;
    KTAVResult SelectDefaultAudio() override;
    // The hook first, on the applying thread, then the pipeline's own.
    void ApplyConfiguration(const KTAVEngineSettings& settings) override;
    // Logged as "SetUnitState:<state name>", then the pipeline's own.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    // Logged as "ConfigureVideoRenderer" and "ApplyConfigurationRecording:<flag>",
    // keeping the settings given and the pipeline's settings at the call.
    void ConfigureVideoRenderer(const KTAVEngineSettings& settings) override;
    void ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool flag) override;

    struct HookCall {
        std::string name;
        KTAVEngineSettings given;
        KTAVEngineSettings held;
    };
    std::vector<std::string> GetCallLog() const;
    std::vector<HookCall> GetHookCalls() const;
    void ClearCallLog();
    int GetSelectDefaultAudioCount() const { return mSelectDefaultAudioCount; }

    // Set before the pipeline is used from other threads.
    void SetUnitsHook(UnitsHook hook) { mUnitsHook = std::move(hook); }
    void SetApplyHook(ApplyHook hook) { mApplyHook = std::move(hook); }
    void SetDestructionHook(std::function<void()> hook) { mDestructionHook = std::move(hook); }

    // A recording that runs on the pipeline, as the recorder code adds one.
    void AddRecording(const std::string& recordingID, int32_t clipNumber = 0, int32_t contentType = 0);
    void SetActiveEncoderType(int32_t encoderType) { mEncoderState.mActiveEncoderType = encoderType; }

    // Once set, the pipeline answers this record as its preview parameters
    // (the host layer in previewTarget), as a preview pipeline does.
    void SetPreviewParameters(const KTAVPipelinePreviewParams& parameters);
    bool GetPreviewParameters(KTAVPipelinePreviewParams* parameters) const override;

    int GetInitPipelineUnitsCount() const { return mInitPipelineUnitsCount; }
    int GetApplyCount() const { return mApplyCount; }
    // This pipeline as an owner for units made by tests.
    KTAVUnitPtr GetSelfUnit() { return GetSelf(); }

private:
    UnitsHook mUnitsHook;
    ApplyHook mApplyHook;
    std::function<void()> mDestructionHook;
    std::atomic<int> mInitPipelineUnitsCount{0};
    std::atomic<int> mApplyCount{0};
    std::atomic<int> mSelectDefaultAudioCount{0};
    mutable std::mutex mLogMutex;
    std::vector<std::string> mCallLog;
    std::vector<HookCall> mHookCalls;
    std::optional<KTAVPipelinePreviewParams> mPreviewParameters;
};

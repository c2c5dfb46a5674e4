#pragma once

#include "engine/core/KTAVUnitPtr.h"
#include "engine/manager/KTAVVideoEncoderDescriptor.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cstdint>
#include <utility>

#include <optional>
#include <string>
#include <vector>

// Test controls of the engine manager: the values that the manager will
// take from its pipelines, the platform's encoders and the settings file
// once those exist.
class KTAVManagerTesting {
public:
    // Where SetEngineSettings saves; empty: no file.
    static void SetSettingsFilePath(const std::string& path);
    // The rate GetCanvasFramerate answers; nullopt gives the settings' again.
    static void SetCanvasFramerate(std::optional<double> framesPerSecond);
    // The size GetCanvasSize answers; nullopt gives the settings' again.
    static void SetCanvasSize(std::optional<KTCSizeInteger> size);
    // Whether the output shows the timeshift playback instead of live.
    static void SetTimeshiftPlaybackActive(bool active);
    // Every UpdateDeviceStandby call since the last Reset: (standby, remember).
    static std::vector<std::pair<bool, bool>> GetDeviceStandbyRequests();
    // The timeshift state, without telling its observers.
    static void SetTimeshiftState(int64_t state);
    // The encoder list, taken as fresh (not stale).
    static void SetAvailableVideoEncoders(std::vector<KTAVVideoEncoderDescriptor> encoders);
    static void SetPreviewPipelineName(const std::string& objectID);
    // The timeshift playback's pipeline (empty: no timeshift plays).
    static void SetTimeshiftPipeline(const KTAVUnitPtr& pipeline);
    static KTAVUnitPtr GetTimeshiftPipeline();
    // Whether another thread could take the lock under which the timeshift
    // pipeline is published, asked from a thread that may hold it.
    static bool TimeshiftPipelineLockIsFree();
    // Back to none of the above (timeshift state 0).
    static void Reset();
    // A fresh manager: runs the teardown (units deinitialised and released,
    // pools cleared, GPU manager shut, temporary files deleted, the settings
    // file written when one is known), then brings every member back to its
    // value after construction: default settings without file, no source
    // list (marked for rebuilding), timeshift state 0, none of the above.
    static void TearDownAndReset();
};

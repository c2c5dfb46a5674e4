#pragma once

#include "engine/core/KTAVTimestamp.h"
#include "engine/core/KTAVUnitPtr.h"

#include <cstdint>
#include <string>

// The two playback contexts of the engine manager: a recorded file, and the
// timeshift buffer played while it is being written.
enum KTAVPlaybackContextID : int32_t {
    KTAVPlaybackContextMain = 0,
    KTAVPlaybackContextTimeshift = 1,
};

// How the manager wants a playback pipeline built.
struct KTAVPlaybackPipelineParameters {
    bool createPreviewSink = true;
    uintptr_t previewTarget = 0;
    bool forTimeshift = false;
    std::string filePath;
};

// One playback pipeline with the units the manager drives in it.
struct KTAVPlaybackContext {
    KTAVUnitPtr pipeline;
    // The file player (source type 12, usage 1).
    KTAVUnitPtr player;
    // The audio renderer (sink type 5).
    KTAVUnitPtr audioRenderer;
    bool timeshift = false;
    // The output shows live pictures instead of this playback.
    bool live = true;
    // Engine time at which live last became true.
    KTAVTimestamp liveSince = KTAVTimestamp::Invalid();
    // Where PauseTimeshift paused.
    KTAVTimestamp savedPosition = KTAVTimestamp::Invalid();

    // Drops pipeline, player and audio renderer; a pipeline that is missing
    // or still initialised is reported.
    void Reset();
};

// Where a playback stands. The defaults are those of a context that is not
// set up.
struct KTAVPlaybackStatus {
    // 0 none, 1 paused, 2 playing.
    int32_t playState = 0;
    int64_t minimumPosition = 0;
    int64_t currentPosition = 0;
    int64_t maximumPosition = 1;
    bool live = false;
    // Maximum minus current.
    int64_t distanceToLive = 0;

    // "(Live) min <t> / cur <t> / max <t>", "(Live) " only when live.
    std::string ToString() const;
};

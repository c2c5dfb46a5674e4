#pragma once

#include <cstdint>
#include <string>

// How a playback pipeline is built.
struct KTAVPipelinePlaybackParams {
    // Add a preview sink when the units are built.
    bool createPreviewSink = true;
    // Handed unchanged to the preview sink.
    uintptr_t previewTarget = 0;
    // The pipeline plays the engine's timeshift buffer.
    bool forTimeshift = false;
    // The file to play, the file player's "File Path".
    std::string filePath;
};

#pragma once

#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sound/CFramePointer.h"

class CSocketRequest;

// Shared steps of the sound file readers and writers, which move sound frames
// through a byte stream from a fixed offset on.
namespace sound_file_transfers {

// Where a request goes: sound frame size over the data socket's, the first
// sound frame and the count of sound frames to move.
struct Window {
    Int64 ratio = 0;
    Int64 position = 0;
    Int64 frames = 0;
};

// Sound frame size over the data socket's, when it divides exactly; else 0.
Int64 FrameRatio(const Int64& soundFrameSize, const CDataTraits* data);
// Checks the request against the data socket (kSocketStateError without one,
// kSocketParameterError for frame sizes that do not divide or a position
// before the first sample), takes its position (kSequential: `current`) and
// bounds its frames by `limit` (-1: no limit). False when refused; the
// request then holds the error and only needs finishing.
bool PlaceRequest(const CSocketRequest& request, const CDataTraits* data, const Int64& soundFrameSize,
                  Int64& current, const Int64& limit, Window& window);
// The frames as the data socket's (frames without data stay as they are).
CFramePointer AsDataFrames(const CFramePointer& frames, const CDataTraits& data);

}  // namespace sound_file_transfers

#pragma once

#include "portable-core/sockets/CDataTraits.h"

class CSocketRequest;

// Shared steps of the descriptor sockets.
namespace fildes_transfers {

// Frame traits of plain frames of the size.
CDataTraits PlainTraits(int frameSize);
// Seeks to the request's position, if it has one, unchecked: on a
// descriptor that cannot seek (a pipe) the transfer goes on where it stands.
void SeekToRequest(int fd, const CSocketRequest& request, int frameSize);
// Whole frames in a byte count (the bytes themselves for frame size 0); 0 for an error.
Int64 FramesOf(long bytes, int frameSize);

}  // namespace fildes_transfers

#pragma once

#include "portable-core/sockets/core/SocketPositions.h"

// Copies each mono sample `copies` times into interleaved frames. In place,
// the destination starts at the source and is copies times as long; the
// work then runs backwards so no sample is overwritten before it is copied.
// Returns the frames replicated.
Int64 ReplicateFrames(void* destination, const void* source, int bytesPerSample, int copies, const Int64& frames,
                      bool inPlace);

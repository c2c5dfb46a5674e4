/*
 * Builds plain frame traits and converts between frames and bytes for descriptor transfers.
 */
#include "portable-core/sockets/endpoints/FildesTransfers.h"

#include <unistd.h>

#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/sockets/core/CSocketRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace fildes_transfers {

CDataTraits PlainTraits(int frameSize)
{
    CDataTraits traits;
    traits.mFrameSize = frameSize;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

void SeekToRequest(int fd, const CSocketRequest& request, int frameSize)
{
    // Frame 10 of 4-byte frames is byte 40; a sequential request leaves the descriptor where it
    // stands.
    if (request.mPosition != kSequential)
        PlatformLSeek(fd, request.mPosition * frameSize, SEEK_SET);
}

Int64 FramesOf(long bytes, int frameSize)
{
    // A failed transfer's negative count becomes 0; 10 bytes of 4-byte frames give 2.
    if (bytes < 0)
        return 0;
    return frameSize == 0 ? bytes : bytes / frameSize;
}

}  // namespace fildes_transfers

#include "portable-core/sockets/endpoints/FildesTransfers.h"

#include <unistd.h>

#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/sockets/SocketResults.h"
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

bool PlaceRequest(int fd, const CSocketRequest& request, int frameSize)
{
    if (request.mPosition == kSequential)
        return true;
    if (PlatformLSeek(fd, request.mPosition * frameSize, SEEK_SET) >= 0)
        return true;
    request.SetResult(kSocketParameterError, 0, false);
    request.Finish();
    return false;
}

Int64 FramesOf(long bytes, int frameSize)
{
    if (bytes < 0)
        return 0;
    return frameSize == 0 ? bytes : bytes / frameSize;
}

}  // namespace fildes_transfers

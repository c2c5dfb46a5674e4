#include "portable-core/sockets/endpoints/SoundFileTransfers.h"

#include <algorithm>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketRequest.h"
#include "portable-core/sockets/core/SocketPositions.h"

namespace sound_file_transfers {

Int64 FrameRatio(const Int64& soundFrameSize, const CDataTraits* data)
{
    if (!data || data->mFrameSize <= 0 || soundFrameSize % data->mFrameSize != 0)
        return 0;
    return soundFrameSize / data->mFrameSize;
}

bool PlaceRequest(const CSocketRequest& request, const CDataTraits* data, const Int64& soundFrameSize,
                  Int64& current, const Int64& limit, Window& window)
{
    if (!data) {
        request.SetResult(kSocketStateError, 0, false);
        return false;
    }
    window.ratio = FrameRatio(soundFrameSize, data);
    if (window.ratio == 0) {
        request.SetResult(kSocketParameterError, 0, false);
        return false;
    }
    window.position = TakePosition(request.mPosition, current);
    if (window.position < 0) {
        // Before the first sample lies the header: a negative position
        // would read it as samples, or overwrite it.
        request.SetResult(kSocketParameterError, 0, false);
        return false;
    }
    // The samples end at the limit: what follows the data chunk is not
    // sound, and a writer past it would wrap the header's 32-bit sizes.
    window.frames = std::max<Int64>(0, request.mRequested);
    if (limit >= 0)
        window.frames = std::clamp<Int64>(limit - window.position, 0, window.frames);
    return true;
}

CFramePointer AsDataFrames(const CFramePointer& frames, const CDataTraits& data)
{
    CFramePointer result = frames;
    if (result.mData)
        static_cast<CDataTraits&>(result) = data;
    return result;
}

}  // namespace sound_file_transfers

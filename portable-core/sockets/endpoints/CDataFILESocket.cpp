/*
 * Reads and writes frames through one stdio stream, as a pull and a push socket in the same
 * object. Both directions share the single file position, so a sequential read continues where the
 * last write ended. Each transfer first seeks if a position is given, then calls TurnTo, then
 * moves whole frames.
 */
#include "portable-core/sockets/endpoints/CDataFILESocket.h"

#include <fcntl.h>

#include <string>

#include "portable-core/base/NoxResult.h"
#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Asks the descriptor rather than the mode string, so it also works for a FILE handed in already
// open. If the query fails, the stream counts as not appending.
bool StreamAppends(FILE* file)
{
    const int flags = ::fcntl(fileno(file), F_GETFL);
    return flags >= 0 && (flags & O_APPEND) != 0;
}

}  // namespace

CDataFILESocket::CDataFILESocket(const char* path, const char* mode, unsigned frameSize)
{
    SetTraits(frameSize);
    mFile = path ? PlatformFOpen(std::string(path), mode ? mode : "ab+", 0) : nullptr;
    if (!mFile)
        NoxThrowIfFailed(kSocketIOError);
    // Ownership is noted only once the file is open; a null path or a failed open has thrown
    // before this.
    mOwnsFile = true;
    mAppends = StreamAppends(mFile);
}

CDataFILESocket::CDataFILESocket(FILE* file, bool ownsFile, unsigned frameSize)
{
    SetTraits(frameSize);
    // On this throw the destructor does not run, and there is no file to close.
    if (!file)
        NoxThrowIfFailed(kSocketIOError);
    mFile = file;
    mOwnsFile = ownsFile;
    mAppends = StreamAppends(mFile);
}

CDataFILESocket::~CDataFILESocket()
{
    if (mOwnsFile && mFile)
        std::fclose(mFile);
}

// The pull and push bases each hold their own CDataTraits, so both copies are set and must stay
// equal.
void CDataFILESocket::SetTraits(unsigned frameSize)
{
    CDataTraits traits;
    traits.mFrameSize = static_cast<int32_t>(frameSize);
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    static_cast<CDataTraits&>(static_cast<CDataPullSocket&>(*this)) = traits;
    static_cast<CDataTraits&>(static_cast<CDataPushSocket&>(*this)) = traits;
}

// C requires a repositioning between reading and writing on the same stream. Seeking by 0 meets
// that without moving; direction 0 means that no turn is pending.
void CDataFILESocket::TurnTo(bool writing)
{
    const int direction = writing ? 2 : 1;
    if (mLastDirection != 0 && mLastDirection != direction)
        PlatformFSeek(mFile, 0, SEEK_CUR);
    mLastDirection = direction;
}

Int64 CDataFILESocket::GetPosition()
{
    const Int64 offset = PlatformFTell(mFile);
    // Rounds down to whole frames: byte 10 at 4 bytes per frame is position 2. With frame size 0
    // the position is in bytes.
    return FrameSize() == 0 ? offset : offset / FrameSize();
}

bool CDataFILESocket::Seek(const Int64& frames, int whence)
{
    // The seek itself allows either direction next, so TurnTo need not seek again.
    mLastDirection = 0;
    return PlatformFSeek(mFile, frames * FrameSize(), whence) == 0;
}

bool CDataFILESocket::Rename(const char* from, const char* to)
{
    return std::rename(from, to) == 0;
}

bool CDataFILESocket::Remove(const char* path)
{
    return std::remove(path) == 0;
}

Int64 CDataFILESocket::DoRead(const CSocketReadRequest& request)
{
    if (request.mPosition != kSequential && !Seek(request.mPosition, SEEK_SET)) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    TurnTo(false);
    Int64 frames = 0;
    // fread returns complete frames only, so the end of the file shows as a short count with
    // result 0.
    if (request.mRequested > 0 && FrameSize() > 0 && request.mBuffer.mData)
        frames = static_cast<Int64>(std::fread(request.mBuffer.mData, static_cast<size_t>(FrameSize()),
                                               static_cast<size_t>(request.mRequested), mFile));
    request.SetResult(0, frames, false);
    return request.Finish();
}

Int64 CDataFILESocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential) {
        // An appending stream writes at its end whatever the position, so any
        // other position is refused rather than written elsewhere.
        const bool placed = mAppends ? (Seek(0, SEEK_END) && GetPosition() == request.mPosition)
                                     : Seek(request.mPosition, SEEK_SET);
        if (!placed) {
            request.SetResult(kSocketParameterError, 0, false);
            return request.Finish();
        }
    }
    TurnTo(true);
    Int64 frames = 0;
    if (request.mRequested > 0 && FrameSize() > 0 && request.mBuffer.mData)
        frames = static_cast<Int64>(std::fwrite(request.mBuffer.mData, static_cast<size_t>(FrameSize()),
                                                static_cast<size_t>(request.mRequested), mFile));
    request.SetResult(0, frames, false);
    return request.Finish();
}

// Measures by seeking to the end and back, so although const it moves the shared position for a
// moment and must not overlap a transfer.
Int64 CDataFILESocket::DoGetFrameCount() const
{
    auto* self = const_cast<CDataFILESocket*>(this);
    const Int64 noted = self->GetPosition();
    self->Seek(0, SEEK_END);
    const Int64 count = self->GetPosition();
    self->Seek(noted, SEEK_SET);
    return count;
}

int CDataFILESocket::DoFlush(bool)
{
    std::fflush(mFile);
    return 0;
}

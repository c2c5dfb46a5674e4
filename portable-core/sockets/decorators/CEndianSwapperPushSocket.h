#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataForwardPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"

// Reverses the bytes of every frame written. The writer's data is left as
// it is: frames are reversed into a scratch block of chunk-size frames and
// written from there, chunk by chunk, at explicit positions.
class CEndianSwapperPushSocket : public CDataForwardPushSocket {
public:
    // Throws kSocketParameterError for a chunk size below 1 and
    // kNoxResultOutOfMemory when the scratch block cannot be had.
    CEndianSwapperPushSocket(const CCountedPtr<CDataPushSocket>& inner, const Int64& chunkSize,
                             const Int64& position = 0);
    ~CEndianSwapperPushSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;

private:
    static CDataTraits ScratchTraits(const CDataTraits& own, const Int64& chunkSize);

    CFrameBlock mScratch;
    Int64 mPosition;
};

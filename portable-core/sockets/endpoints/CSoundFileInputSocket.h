#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// Sound samples read from a data pull socket (a byte stream, as a rule) from
// a fixed offset on. Positions are in sound frames; the source's in its own.
class CSoundFileInputSocket : public CSoundPullSocket {
public:
    // frameCount 0: the count follows from the source's. Reads never reach
    // past a known frame count.
    CSoundFileInputSocket(const CCountedPtr<CDataPullSocket>& source, const CSoundTraits& traits,
                          const Int64& dataOffset, const Int64& frameCount);
    ~CSoundFileInputSocket() override;

    const Int64& GetDataOffset() const { return mDataOffset; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

    // Sound frame size over the source's, when it divides exactly; else 0.
    Int64 FrameRatio() const;

    CCountedPtr<CDataPullSocket> mSource;
    Int64 mFrameCount;
    Int64 mDataOffset;
    Int64 mPosition = 0;
    // Reads stop here (-1: no limit), so bytes after the samples are never read as sound.
    Int64 mFrameLimit;
};

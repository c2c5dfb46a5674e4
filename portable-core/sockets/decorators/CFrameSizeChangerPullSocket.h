#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"

// Presents a pull socket's byte stream in frames of another size: counts,
// positions and entry positions are converted, and a value that is not a
// whole number of frames on the other side is a parameter error.
class CFrameSizeChangerPullSocket : public CDataPullSocket {
public:
    // Throws kNoxResultInvalidPointer for a null source and
    // kSocketParameterError for a frame size below 1.
    CFrameSizeChangerPullSocket(const CCountedPtr<CDataPullSocket>& source, int32_t frameSize);
    ~CFrameSizeChangerPullSocket() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    // The source's count in presented frames (0 when not whole).
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CDataPullSocket> mSource;
};

#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// Presents a push socket's byte stream in frames of another size; a write
// that is not a whole number of downstream frames is a parameter error.
class CFrameSizeChangerPushSocket : public CDataPushSocket {
public:
    // Throws kNoxResultInvalidPointer for a null downstream socket and
    // kSocketParameterError for a frame size below 1.
    CFrameSizeChangerPushSocket(const CCountedPtr<CDataPushSocket>& downstream, int32_t frameSize);
    ~CFrameSizeChangerPushSocket() override;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    // The downstream's flush; 0 whatever it answers.
    int DoFlush(bool final) override;

private:
    CCountedPtr<CDataPushSocket> mDownstream;
};

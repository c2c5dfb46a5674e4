#pragma once

#include "portable-core/sockets/endpoints/CSoundFileInputSocket.h"

// Reads a PCM WAV file with the canonical 44-byte header; its format, rate,
// channels and length come from the header.
class CWAVSoundInputSocket : public CSoundFileInputSocket {
public:
    // Throws kNoxResultInvalidPointer for a null source, kSocketParameterError
    // for a source whose frames are not bytes and -2053 for a file it does
    // not accept.
    explicit CWAVSoundInputSocket(const CCountedPtr<CDataPullSocket>& source);
    ~CWAVSoundInputSocket() override;
};

constexpr int32_t kWAVFileRefused = -2053;

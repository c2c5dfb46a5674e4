#pragma once

#include "portable-core/sockets/endpoints/CSoundFileOutputSocket.h"

// Writes a PCM WAV file: samples from byte 44 on, the 44-byte header at each
// flush with the highest frame position reached.
class CWAVSoundOutputSocket : public CSoundFileOutputSocket {
public:
    // Formats 2, 3 and 5 (and their byte-swapped forms, declared as native
    // little-endian); any other, or a sink whose frames are not bytes, throws
    // kSocketParameterError. Writes past
    // what a 32-bit data size can describe are refused.
    CWAVSoundOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                          bool flushEachWrite);
    ~CWAVSoundOutputSocket() override;

protected:
    int DoFlush(bool final) override;
};

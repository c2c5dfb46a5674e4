#pragma once

#include "portable-core/sockets/endpoints/CSoundFileOutputSocket.h"

// Writes an AIFF-C file: the 98-byte header at construction and at each
// flush with the highest frame position reached, samples from byte 98 on.
class CAIFFSoundOutputSocket : public CSoundFileOutputSocket {
public:
    // Writes the header for 0 frames at once (without a sink, nothing): see
    // WriteHeader for what it throws.
    CAIFFSoundOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                           bool flushEachWrite);
    ~CAIFFSoundOutputSocket() override;

    // Throws kSocketParameterError for a sink whose frames are not bytes,
    // -2053 for a sample format without a compression type, and every
    // failure of the write.
    static void WriteHeader(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                            const Int64& frames);

protected:
    int DoFlush(bool final) override;
};

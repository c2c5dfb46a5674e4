/*
 * Separates the sound socket bases from the adapters they hand out, through one abstract interface
 * and one installed instance. A socket base calls Get, and if a factory is there passes itself by
 * reference with the wanted traits; the factory answers with a counted pointer to the new socket.
 * Install swaps the instance and hands the previous one back, so whoever installs decides what
 * becomes of it.
 */
#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataSocket.h"
#include "portable-core/sound/CResamplingQuality.h"
#include "portable-core/sound/CSoundTraits.h"

// Declarations are enough here, because the signatures use these classes only by reference or
// inside CCountedPtr.
class CDataPumpSocket;
class CDataPushSocket;
class CSoundPullSocket;
class CSoundPushSocket;

// Builds the adapter chains and sound pumps that the sound socket bases hand
// out. The library of adapters installs its factory at start-up; until then
// the bases answer null and make plain data pumps.
class CSoundSocketFactory {
public:
    virtual ~CSoundSocketFactory() = default;

    virtual CCountedPtr<CDataPumpSocket> CreatePump(CSoundPullSocket& source, const CCountedPtr<CDataPushSocket>& sink,
                                                    const Int64& blockSize, CDataSocket::Progress* progress,
                                                    bool zeroAfterWrite, const char* name) = 0;
    virtual CCountedPtr<CDataPumpSocket> CreateSoundPump(CSoundPullSocket& source,
                                                         const CCountedPtr<CSoundPushSocket>& sink,
                                                         const CResamplingQuality& quality, const Int64& blockSize,
                                                         CDataSocket::Progress* progress, const char* name) = 0;
    // For a pull source the traits argument is the target, the format wanted from the result.
    virtual CCountedPtr<CSoundPullSocket> CreateFormatAdapter(CSoundPullSocket& source, const CSoundTraits& target,
                                                              const CResamplingQuality& quality,
                                                              const Int64& step) = 0;
    virtual CCountedPtr<CSoundPullSocket> CreateAdapter(CSoundPullSocket& source, const CSoundTraits& target,
                                                        const CResamplingQuality& quality, const Int64& step) = 0;
    virtual CCountedPtr<CSoundPullSocket> CreateChannelSelector(CSoundPullSocket& source, int channel, int unused,
                                                                const Int64& step) = 0;
    virtual CCountedPtr<CSoundPullSocket> CreateStereoSelector(CSoundPullSocket& source, const Int64& step) = 0;
    // The overloads for push sockets are picked by the type of the first argument. The direction
    // turns round here: the traits describe the source, the frames the new adapter accepts on
    // their way to the sink.
    virtual CCountedPtr<CSoundPushSocket> CreateFormatAdapter(CSoundPushSocket& sink, const CSoundTraits& source,
                                                              const CResamplingQuality& quality,
                                                              const Int64& step) = 0;
    virtual CCountedPtr<CSoundPushSocket> CreateAdapter(CSoundPushSocket& sink, const CSoundTraits& source,
                                                        const CResamplingQuality& quality, const Int64& step) = 0;

    // The installed factory, or null.
    static CSoundSocketFactory* Get();
    // Installs the factory (null removes it); returns the one it replaces.
    static CSoundSocketFactory* Install(CSoundSocketFactory* factory);
};

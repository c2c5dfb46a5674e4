/*
 * Pumps a sound source into a sink through the data pump, which does the actual transfer.
 * PumpSource settles what is read before the pump part is built, and the sound traits then come
 * from the sink, or from the source without one.
 */
#include "portable-core/sockets/adapters/CSoundPumpSocket.h"

#include "portable-core/base/NoxResult.h"

namespace {

// The source as the pump reads it: adapted to the sink when there is one.
CCountedPtr<CDataPullSocket> PumpSource(const CCountedPtr<CSoundPullSocket>& source,
                                        const CCountedPtr<CSoundPushSocket>& sink, const CResamplingQuality& quality,
                                        const Int64& blockSize)
{
    // Checked while the first base is built, before the constructor's traits initialiser can
    // dereference the source.
    if (!source)
        NoxThrowResult(kNoxResultInvalidPointer);
    if (!sink)
        return CCountedPtr<CDataPullSocket>(source.get());
    CCountedPtr<CSoundPullSocket> adapted = source->CreateAdapter(*sink, quality, blockSize);
    if (!adapted)
        NoxThrowResult(kSocketParameterError);
    return CCountedPtr<CDataPullSocket>(adapted.get());
}

} // namespace

CSoundPumpSocket::CSoundPumpSocket(const CCountedPtr<CSoundPullSocket>& source,
                                   const CCountedPtr<CSoundPushSocket>& sink, const CResamplingQuality& quality,
                                   const Int64& blockSize, CDataSocket::Progress* progress, const char* name)
    : CDataPumpSocket(PumpSource(source, sink, quality, blockSize), CCountedPtr<CDataPushSocket>(sink.get()),
                      blockSize, progress, false, name),
      CSoundTraits(sink ? static_cast<const CSoundTraits&>(*sink) : static_cast<const CSoundTraits&>(*source))
{
}

CSoundPumpSocket::~CSoundPumpSocket() = default;

Int64 CSoundPumpSocket::DoPump(const CSocketRequest& request, Int64* sinkPosition, CDataSocket* hooks)
{
    // The base pump works on this copy, so a caller's position of 4,800 is still 4,800 afterwards;
    // whoever pumps in steps must advance it. A null pointer means sequential.
    Int64 position = sinkPosition ? *sinkPosition : kSequential;
    return CDataPumpSocket::DoPump(request, &position, hooks);
}

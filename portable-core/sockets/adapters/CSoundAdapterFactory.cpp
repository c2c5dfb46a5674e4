/*
 * Builds chains of sockets that turn one sound format into another. Pull chains start at the
 * source and push chains at the sink, but in both the data passes the rate and sample type
 * conversion before the channel stage. Mono mixdowns add a further format adapter for the mixing
 * type. Several steps go through the sockets' own adapter methods, which reach this factory once
 * Install has run, so it must be installed before chains with a channel change are built.
 */
#include "portable-core/sockets/adapters/CSoundAdapterFactory.h"

#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/adapters/CSoundChannelInterleaverSocket.h"
#include "portable-core/sockets/adapters/CSoundChannelSelectorSocket.h"
#include "portable-core/sockets/adapters/CSoundMixdownSocket.h"
#include "portable-core/sockets/adapters/CSoundPumpSocket.h"
#include "portable-core/sockets/adapters/CSoundPushChannelMapperSocket.h"
#include "portable-core/sockets/adapters/CSoundPushMixdownSocket.h"
#include "portable-core/sockets/adapters/CSoundPushReplicatorSocket.h"
#include "portable-core/sockets/adapters/CSoundReRandomizerPullSocket.h"
#include "portable-core/sockets/adapters/CSoundReplicatorSocket.h"
#include "portable-core/sockets/buffers/CSoundChunkyInputBuffer.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"
#include "portable-core/sound/resampling/CPushSampleRateConverter.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"

namespace {

// Steps of the intermediate sockets a mixdown writes or reads through.
constexpr Int64 kMixdownStep = 4096;

template <class T>
CCountedPtr<T> Counted(T& socket)
{
    // The count lives in the object, so a pointer made from a plain reference joins the existing
    // owners. A socket that no counted pointer owns yet would be destroyed when the last pointer
    // made here goes.
    return CCountedPtr<T>(&socket);
}

} // namespace

CSoundAdapterFactory& CSoundAdapterFactory::Install()
{
    // The static object is built on the first call and lasts until the process ends, so the raw
    // address registered below stays valid; later calls register the same address again.
    static CSoundAdapterFactory factory;
    CSoundSocketFactory::Install(&factory);
    return factory;
}

CCountedPtr<CDataPumpSocket> CSoundAdapterFactory::CreatePump(CSoundPullSocket& source,
                                                              const CCountedPtr<CDataPushSocket>& sink,
                                                              const Int64& blockSize, CDataSocket::Progress* progress,
                                                              bool, const char* name)
{
    // The cast gives null for a sink that is no CSoundPushSocket. That null is passed on, and a
    // throw from the pump's constructor comes back to the caller as a null pump.
    CCountedPtr<CSoundPushSocket> soundSink(dynamic_cast<CSoundPushSocket*>(sink.get()));
    return CreateSoundPump(source, soundSink, CResamplingQuality{}, blockSize, progress, name);
}

CCountedPtr<CDataPumpSocket> CSoundAdapterFactory::CreateSoundPump(CSoundPullSocket& source,
                                                                   const CCountedPtr<CSoundPushSocket>& sink,
                                                                   const CResamplingQuality& quality,
                                                                   const Int64& blockSize,
                                                                   CDataSocket::Progress* progress, const char* name)
{
    // Any exception, a failed allocation included, ends as a null pump, so callers must test the
    // result.
    try {
        return CCountedPtr<CDataPumpSocket>(
            new CSoundPumpSocket(Counted(source), sink, quality, blockSize, progress, name));
    } catch (...) {
        return nullptr;
    }
}

CCountedPtr<CSoundPullSocket> CSoundAdapterFactory::CreateFormatAdapter(CSoundPullSocket& source,
                                                                        const CSoundTraits& target,
                                                                        const CResamplingQuality& quality,
                                                                        const Int64& step)
{
    if (target.GetChannelCount() != source.GetChannelCount())
        NoxThrowIfFailed(kSocketParameterError);
    CCountedPtr<CSoundPullSocket> rated = Counted(source);
    if (target.GetSampleRate() != source.GetSampleRate())
        rated = CCountedPtr<CSoundPullSocket>(
            new CSampleRateConverter(rated, target.GetSampleRate(), quality, &BlackmanWindow, kSequential));
    // The sample type is converted last, whatever type the rate converter delivers. This socket is
    // added even when type and rate already match, so the result is always a new one and never the
    // source itself.
    return CCountedPtr<CSoundPullSocket>(new CSoundConverterInputSocket(rated, target.GetSampleType(), nullptr, step));
}

CCountedPtr<CSoundPullSocket> CSoundAdapterFactory::CreateAdapter(CSoundPullSocket& source,
                                                                  const CSoundTraits& target,
                                                                  const CResamplingQuality& quality,
                                                                  const Int64& step)
{
    const int sourceChannels = source.GetChannelCount();
    const int targetChannels = target.GetChannelCount();
    // The request keeps the source's channel count, since CreateFormatAdapter throws on a
    // different one. The channel stages below therefore start from frames that already have the
    // target's type and rate.
    CCountedPtr<CSoundPullSocket> formatted = CreateFormatAdapter(
        source, CSoundTraits(target.GetSampleType(), sourceChannels, target.GetSampleRate()), quality, step);
    if (targetChannels == sourceChannels)
        return formatted;

    if (targetChannels == 1) {
        const int format = formatted->GetSampleType();
        // Types 2 and 14 are mixed as 2 and all others as 6, so the mono result can have another
        // type than the target asked for. A caller that needs the exact type must convert once
        // more, as the serial sound join does.
        const CSampleType mixFormat(format == 2 || format == 14 ? 2 : 6);
        CCountedPtr<CSoundPullSocket> inner = formatted->CreateFormatAdapter(
            CSoundTraits(mixFormat, sourceChannels, formatted->GetSampleRate()), CResamplingQuality{}, kMixdownStep);
        return CCountedPtr<CSoundPullSocket>(new CSoundMixdownSocket(inner, step));
    }
    if (sourceChannels == 1)
        return CCountedPtr<CSoundPullSocket>(new CSoundReplicatorSocket(formatted, targetChannels));
    // Channels 0 and 1 of a wider source go on and the rest are dropped.
    if (targetChannels == 2)
        return formatted->CreateStereoSelector(step);

    // Every output channel reads its own selector over one chunky buffer; the
    // re-randomizer hands each read an explicit position, so all the channels
    // of an output frame come from the same source frame.
    CCountedPtr<CSoundPullSocket> buffer(new CSoundChunkyInputBuffer(formatted, 3, step, true));
    std::vector<CCountedPtr<CSoundPullSocket>> selectors;
    selectors.reserve(static_cast<size_t>(targetChannels));
    // Output channel j takes source channel j modulo the source's count: 2 channels spread over 6
    // give 0, 1, 0, 1, 0, 1, while 6 reduced to 4 give 0, 1, 2, 3.
    for (int j = 0; j < targetChannels; ++j)
        selectors.push_back(buffer->CreateChannelSelector(j, targetChannels, step));
    CCountedPtr<CSoundPullSocket> interleaver(
        new CSoundChannelInterleaverSocket(targetChannels, selectors.data(), step));
    return CCountedPtr<CSoundPullSocket>(new CSoundReRandomizerPullSocket(interleaver));
}

CCountedPtr<CSoundPullSocket> CSoundAdapterFactory::CreateChannelSelector(CSoundPullSocket& source, int channel, int,
                                                                          const Int64& step)
{
    const int channels = source.GetChannelCount();
    // Also guards the modulo below against a division by zero.
    if (channels < 1)
        NoxThrowIfFailed(kSocketParameterError);
    // In C++ the remainder keeps the sign of the left operand, so the count is added and the
    // modulo taken again. Of 6 channels, -1 gives 5 and 7 gives 1.
    const int32_t map[1] = {((channel % channels) + channels) % channels};
    return CCountedPtr<CSoundPullSocket>(new CSoundChannelSelectorSocket(Counted(source), 1, map, step));
}

CCountedPtr<CSoundPullSocket> CSoundAdapterFactory::CreateStereoSelector(CSoundPullSocket& source, const Int64& step)
{
    if (source.GetChannelCount() < 2)
        NoxThrowIfFailed(kSocketParameterError);
    const int32_t map[2] = {0, 1};
    return CCountedPtr<CSoundPullSocket>(new CSoundChannelSelectorSocket(Counted(source), 2, map, step));
}

CCountedPtr<CSoundPushSocket> CSoundAdapterFactory::CreateFormatAdapter(CSoundPushSocket& sink,
                                                                        const CSoundTraits& source,
                                                                        const CResamplingQuality& quality,
                                                                        const Int64& step)
{
    if (source.GetChannelCount() != sink.GetChannelCount())
        NoxThrowIfFailed(kSocketParameterError);
    // The chain grows from the sink outwards: each new socket writes into the one before, so the
    // converter returned at the end is the first to receive the data.
    CCountedPtr<CSoundPushSocket> rated = Counted(sink);
    if (source.GetSampleRate() != sink.GetSampleRate()) {
        // A source of type 2 is resampled as 2, any other as 6.
        const CSampleType intermediate(source.GetSampleType() == 2 ? 2 : 6);
        rated = CCountedPtr<CSoundPushSocket>(
            new CPushSampleRateConverter(rated, source.GetSampleRate(), intermediate, quality, &BlackmanWindow));
    }
    return CCountedPtr<CSoundPushSocket>(
        new CSoundConverterOutputSocket(rated, source.GetSampleType(), nullptr, step));
}

CCountedPtr<CSoundPushSocket> CSoundAdapterFactory::CreateAdapter(CSoundPushSocket& sink, const CSoundTraits& source,
                                                                  const CResamplingQuality& quality,
                                                                  const Int64& step)
{
    const int sourceChannels = source.GetChannelCount();
    const int sinkChannels = sink.GetChannelCount();
    // Each branch below replaces destination with a socket that takes the source's channel count
    // and writes the sink's. Without that, the format adapter at the end would throw on the
    // differing counts.
    CCountedPtr<CSoundPushSocket> destination = Counted(sink);
    if (sinkChannels == 1 && sourceChannels != 1) {
        // Only a sink of type 2 is mixed as 2; type 14, which the pull side mixes as 2, is mixed
        // as 6 here. The inner adapter then brings the mono mix to the sink's own type.
        const CSampleType mixFormat(sink.GetSampleType() == 2 ? 2 : 6);
        CCountedPtr<CSoundPushSocket> inner =
            sink.CreateFormatAdapter(CSoundTraits(mixFormat, 1, sink.GetSampleRate()), CResamplingQuality{},
                                     kMixdownStep);
        destination = CCountedPtr<CSoundPushSocket>(new CSoundPushMixdownSocket(inner, sourceChannels, step));
    } else if (sourceChannels == 1 && sinkChannels > 1) {
        destination = CCountedPtr<CSoundPushSocket>(new CSoundPushReplicatorSocket(destination, step));
    } else if (sourceChannels != sinkChannels) {
        // Neither side mono: the common channels go through, the rest are zero.
        // Dropping the frames instead would lose the whole stream while every
        // write reported success.
        destination =
            CCountedPtr<CSoundPushSocket>(new CSoundPushChannelMapperSocket(destination, sourceChannels, step));
    }
    // With 6 channels going into a mono sink, frames pass this adapter, then the mixdown, then the
    // inner adapter, and reach the sink last.
    return destination->CreateFormatAdapter(source, quality, step);
}

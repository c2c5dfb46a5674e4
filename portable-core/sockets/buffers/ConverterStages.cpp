/*
 * Holds the steps both converter sockets share: checking format and step, renewing funnel and
 * staging block as a pair, and stepping a frame pointer through a buffer.
 */
#include "portable-core/sockets/buffers/ConverterStages.h"

#include <climits>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"

namespace converter_stages {

bool IsConvertible(const CSampleType& format)
{
    return format.GetID() >= 1 && format.GetID() <= 26;
}

void CheckFormatAndStep(const CSampleType& format, const Int64& step, int channels)
{
    // Channels are tested before the division, which would otherwise divide by zero. For 8
    // channels the largest step is 268435455 frames.
    if (!IsConvertible(format) || step < 1 || channels < 1 || step > INT_MAX / channels)
        NoxThrowIfFailed(kSocketParameterError);
}

void Rebuild(std::unique_ptr<CSampleFunnel>& converter, CFrameBlock& staging, const CSampleType& source,
             const CSampleType& destination, int channels, const CCountedPtr<CSampleFunnel::Filter>& filter,
             const Int64& step, const CDataTraits& innerTraits)
{
    // Dropping the old funnel first means that none for the former formats survives a throw below.
    converter.reset();
    if (source.GetID() != destination.GetID() || filter) {
        converter = CSampleFunnel::Create(source, destination, channels, filter);
        // A format without a funnel would pass frames on under a false format.
        if (!converter)
            NoxThrowIfFailed(kSocketParameterError);
        NoxThrowIfFailed(staging.Resize(step, false, &innerTraits, false));
    } else {
        NoxThrowIfFailed(staging.Resize(0, false, &innerTraits, false));
    }
    static_cast<CDataTraits&>(staging) = innerTraits;
}

// Turns a frame count into a byte offset; null data stays null.
CFramePointer Advanced(const CFramePointer& frames, const Int64& count)
{
    CFramePointer out = frames;
    if (out.mData)
        out.mData = static_cast<unsigned char*>(out.mData) + count * out.mFrameSize;
    return out;
}

}  // namespace converter_stages

/*
 * Provides header steps for sound file writers: writing bytes at the start of a sink, limiting
 * frames to 32-bit sizes and encoding an 80-bit float.
 */
#include "portable-core/sockets/endpoints/SoundFileHeaders.h"

#include <cmath>
#include <cstring>

#include "portable-core/sockets/core/CDataPushSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/endpoints/FildesTransfers.h"

namespace sound_file_headers {

void WriteHeaderBytes(const CCountedPtr<CDataPushSocket>& sink, const unsigned char* bytes, int length)
{
    CFramePointer from;
    static_cast<CDataTraits&>(from) = fildes_transfers::PlainTraits(1);
    // The cast only satisfies the frame pointer's type; the bytes serve as the source of a write.
    // The sink is used unchecked, so callers must rule out null first.
    from.mData = const_cast<unsigned char*>(bytes);
    CSocketWriteRequest request(0, length, from, 0xF, kLXTimeStampUnlimited);
    sink->Write(request);
}

Int64 FrameLimitFor(int32_t frameSize, uint32_t overhead)
{
    if (frameSize <= 0)
        return -1;
    return (Int64{0xFFFFFFFF} - overhead) / frameSize;
}

void PutExtended80(unsigned char* out, double value)
{
    std::memset(out, 0, 10);
    // Zero, negative, infinite and NaN values leave ten zero bytes.
    if (!(value > 0) || !std::isfinite(value))
        return;
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent, fraction in [0.5, 1)
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    // The format's mantissa lies in [1, 2), hence the 1 taken off. For 44100 the exponent is 16,
    // biased 16398, giving 40 0E AC 44 and six zeros.
    const int biased = exponent - 1 + 16383;
    out[0] = static_cast<unsigned char>(biased >> 8);
    out[1] = static_cast<unsigned char>(biased);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = static_cast<unsigned char>(mantissa >> (56 - 8 * i));
}

}  // namespace sound_file_headers

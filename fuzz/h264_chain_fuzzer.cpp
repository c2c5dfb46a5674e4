// Feeds damaged streams to the whole H.264 kernel chain: the host parses the
// stream, every slice runs through the front end into the rings and out
// through the back end, and every picture through the deblocking filter. The
// slice data lies in a buffer whose padding ends at a PROT_NONE page; the
// rings end at guard bytes. A decode may end with a reason, never without
// one, and neither the back end nor the filter may write outside the
// picture (the margins keep their poison).
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Decode(const std::vector<uint8_t>& bytes)
{
    const CH2HostStream stream = CH2HostStream::Parse(bytes);
    CH2FrontBackDecoder::Options options;
    options.deblock = true;
    options.checkMargins = true;
    options.ringCapacity = 4 * 55 + 1;
    CH2FrontBackDecoder decoder(options);
    std::string error;
    const bool ok = decoder.Decode(stream, error);
    Check(ok || !error.empty());
    Check(error.find("wrote outside") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    Decode(std::vector<uint8_t>(data, data + size));
    return 0;
}

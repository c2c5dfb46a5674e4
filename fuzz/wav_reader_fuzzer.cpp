// Feeds the input, as a file held in a memory socket, to the WAV reader and
// reads every frame it offers. A refused file must end in the reader's own
// code, never a crash or a read outside the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/endpoints/CWAVSoundInputSocket.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

CDataTraits ByteTraits()
{
    CDataTraits traits;
    traits.mFrameSize = 1;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCountedPtr<CDataBuffer> file(new CDataBuffer(ByteTraits(), 0, CDataBuffer::kGrowable, CSidebandList(), 0, 0));
    if (size > 0) {
        CFramePointer from;
        static_cast<CDataTraits&>(from) = ByteTraits();
        from.mData = const_cast<uint8_t*>(data);
        CSocketWriteRequest write(0, static_cast<Int64>(size), from);
        static_cast<CDataPushSocket&>(*file).Write(write);
    }

    CCountedPtr<CWAVSoundInputSocket> reader;
    try {
        reader = new CWAVSoundInputSocket(CCountedPtr<CDataPullSocket>(file.get()));
    } catch (int code) {
        if (code != kWAVFileRefused)
            __builtin_trap();
        return 0;
    }

    const Int64 frames = reader->GetFrameCount();
    const int32_t frameSize = reader->mFrameSize;
    // The header may claim more frames than a cut file holds; the reads then
    // end at the file's end.
    if (frames < 0 || frameSize <= 0 || size < 44)
        __builtin_trap();
    const Int64 held = std::min<Int64>(frames, static_cast<Int64>(size - 44) / frameSize);
    std::vector<uint8_t> block(static_cast<size_t>(frameSize) * 256);
    CFramePointer into;
    static_cast<CDataTraits&>(into) = static_cast<const CDataTraits&>(*reader);
    into.mData = block.data();
    Int64 total = 0;
    for (;;) {
        CSocketReadRequest read(kSequential, 256, into);
        const Int64 got = reader->Read(read);
        if (got <= 0)
            break;
        total += got;
    }
    if (total != held)
        __builtin_trap();
    return 0;
}

/*
 * Decides whether a compressed buffer starts a sync picture, from its bytes for the two codecs it
 * can parse and from the buffer's own flag otherwise.
 */
#include "engine/containers/KTAVMultiplexerStrategyMP4.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxSyncFrame.h"

bool KTAVMultiplexerStrategyMP4::IsKeyFrame(const KTAVMediaBufferPtr& buffer)
{
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    if (!data) {
        KTAVAssertionFailed();
        return true;
    }
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult lockResult(KTAVResult::Ok);
    KTAVMediaBufferReadLock lock(buffer, &ram, &lockResult);
    if (!lockResult.Succeeded() || !ram)
        return true;
    const auto codec = static_cast<uint32_t>(data->GetCodecType());
    // The unsigned cast sends negative codec values here too, so the bytes are parsed only for
    // codec values 0 and 1.
    if (codec > 1)
        return data->IsKeyFrame();
    const int kind = codec == KTAVCompressedData::CodecTypeH264 ? 1 : 2;
    return IsSyncFrame(kind, ram->GetData(), static_cast<size_t>(ram->GetSize()));
}

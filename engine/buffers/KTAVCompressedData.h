#pragma once

#include "engine/buffers/KTAVMediaBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

// Coded video or audio in RAM storage, with the codec type and the codec's
// configuration bytes (for HEVC the parameter-set record). Bytes given with
// a size are copied and owned; bytes given without one are only referred to.
class KTAVCompressedData : public KTAVMediaBuffer {
public:
    enum CodecType : int32_t {
        CodecTypeNone = -1,
        CodecTypeH264 = 0,
        CodecTypeHEVC = 1,
    };

    // A buffer of size bytes, filled from source (size bytes) when given;
    // null for size 0 or when no storage could be had.
    static std::shared_ptr<KTAVCompressedData> GetDataBuffer(const std::string& name, uint32_t size,
                                                             const void* source);
    ~KTAVCompressedData() override;

    KTAVMediaType GetMediaType() const override { return KTAVMediaTypeData; }
    // Accepts a first format too (a video or audio one); later calls replace it.
    KTAVResult SetMediaFormat(const std::shared_ptr<KTAVMediaFormat>& format) override;

    // Replaces the configuration with a copy of size bytes. Type -1 clears
    // it; no bytes set the type alone; bytes with size 0 are referred to (the
    // giver keeps them alive) and their size reads 0.
    KTAVResult SetCodecConfig(int32_t codecType, const void* bytes, uint64_t size);
    void ClearCodecConfig();
    int32_t GetCodecType() const { return mCodecType; }
    // Null when the codec type is -1.
    const uint8_t* GetCodecConfigData() const;
    uint64_t GetCodecConfigSize() const;

    // A new buffer with the same name, used bytes, format, timing, key-frame
    // flag and codec configuration; *output holds it as soon as it exists.
    KTAVResult Clone(std::shared_ptr<KTAVCompressedData>* output);
    // Format (when the source has one), timestamp, duration and key-frame flag.
    static KTAVResult CopyMediaInfo(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination);

protected:
    explicit KTAVCompressedData(const std::string& name);

    int32_t mCodecType = CodecTypeNone;
    uint8_t* mCodecConfigData = nullptr;
    uint64_t mCodecConfigSize = 0;
};

using KTAVCompressedDataPtr = std::shared_ptr<KTAVCompressedData>;

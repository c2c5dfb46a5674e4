#pragma once

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVMediaBuffer.h"

#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <memory>
#include <string>

class KTAVAudioBufferHelper;

// Interleaved PCM samples in RAM storage, with an audio format copy.
class KTAVAudioBuffer : public KTAVMediaBuffer {
public:
    // A buffer of size bytes (rounded up to whole frames), filled from source
    // when given; null when the format has no bytes per frame or no storage
    // could be had.
    static std::shared_ptr<KTAVAudioBuffer> GetAudioBuffer(const std::string& name, int64_t size,
                                                           const KTAVAudioFormat& format, const void* source,
                                                           int64_t sourceSize);
    // A new buffer object over the samples of samples: its name, a copy of
    // its format and its duration, the same storage (not copied), no time
    // stamp. For blocks that are never written again, such as silence, that
    // many buffers carry with time stamps of their own. Null for null.
    static std::shared_ptr<KTAVAudioBuffer> ShareStorage(const std::shared_ptr<KTAVAudioBuffer>& samples);
    ~KTAVAudioBuffer() override;

    KTAVMediaType GetMediaType() const override { return KTAVMediaTypeAudio; }
    KTAVResult CopyMediaFormat(std::shared_ptr<KTAVMediaFormat>* output) const override;

    // Shares ownership with the buffer's format; null when it is not audio.
    virtual std::shared_ptr<KTAVAudioFormat> GetAudioFormat() const;
    // Samples (frames x channels) in the used bytes.
    virtual int64_t GetSampleCount() const;
    virtual KTAVResult ConvertToInt16(std::shared_ptr<KTAVAudioBuffer>* output);
    virtual KTAVResult ConvertToFloat(std::shared_ptr<KTAVAudioBuffer>* output);

    // The helper made by the first conversion; null before.
    std::shared_ptr<KTAVAudioBufferHelper> GetHelper();

protected:
    KTAVAudioBuffer(const std::string& name, const KTAVAudioFormat& format);

    KTAVResult ConvertToSampleType(std::shared_ptr<KTAVAudioBuffer>* output, KTAVAudioSampleType target);

    std::shared_ptr<KTAVAudioBufferHelper> mHelper;
    // Serialises the helper's creation and every conversion of this buffer.
    CNoxThreadMutex mHelperMutex{true};
};

using KTAVAudioBufferPtr = std::shared_ptr<KTAVAudioBuffer>;

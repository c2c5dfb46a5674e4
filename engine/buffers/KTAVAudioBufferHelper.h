#pragma once

#include "engine/buffers/KTAVAudioSampleType.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"

#include "portable-core/sound/CSampleFunnel.h"

#include <memory>
#include <string>

class KTAVAudioBuffer;

// Converts one audio buffer to the other sample type. Made by the buffer's
// first conversion; it keeps its sample converter for later conversions to
// the same type and holds its buffer only weakly.
class KTAVAudioBufferHelper {
public:
    explicit KTAVAudioBufferHelper(const std::string& name);
    virtual ~KTAVAudioBufferHelper() = default;

    // ErrNullPointer unless buffer is a live audio buffer with an audio format.
    virtual KTAVResult Attach(const std::weak_ptr<KTAVMediaBuffer>& buffer);
    // A new buffer with the same sound in target, stored in *output as soon
    // as it exists (also when a later step fails).
    virtual KTAVResult ConvertSampleType(std::shared_ptr<KTAVAudioBuffer>* output, KTAVAudioSampleType target);

    // The converter's product type; None while there is no converter.
    KTAVAudioSampleType GetConverterTargetType() const { return mConverterTargetType; }
    const CSampleFunnel* GetConverter() const { return mConverter.get(); }

private:
    std::weak_ptr<KTAVMediaBuffer> mBuffer;
    std::unique_ptr<CSampleFunnel> mConverter;
    KTAVAudioSampleType mConverterTargetType = KTAVAudioSampleTypeNone;
    std::string mName;
};

#pragma once

#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"

#include <memory>
#include <string>

// The video kind of media buffer.
class KTAVVideoBuffer : public KTAVMediaBuffer {
public:
    KTAVMediaType GetMediaType() const override { return KTAVMediaTypeVideo; }
    // The buffer's own format object; empty without a format or when the
    // format is not a video format.
    virtual KTAVVideoFormatPtr GetVideoFormat() const
    {
        return std::dynamic_pointer_cast<KTAVVideoFormat>(GetMediaFormat());
    }

protected:
    explicit KTAVVideoBuffer(const std::string& name) : KTAVMediaBuffer(name) {}
};

using KTAVVideoBufferPtr = std::shared_ptr<KTAVVideoBuffer>;

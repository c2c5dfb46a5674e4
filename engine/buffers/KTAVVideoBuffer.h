#pragma once

#include "engine/buffers/KTAVMediaBuffer.h"

#include <memory>
#include <string>

// The video kind of media buffer.
class KTAVVideoBuffer : public KTAVMediaBuffer {
public:
    KTAVMediaType GetMediaType() const override { return KTAVMediaTypeVideo; }

protected:
    explicit KTAVVideoBuffer(const std::string& name) : KTAVMediaBuffer(name) {}
};

using KTAVVideoBufferPtr = std::shared_ptr<KTAVVideoBuffer>;

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A block of bytes a sample buffer carries. Handed out counted: a caller that
// is given a retained block buffer drops its reference when done.
class CMBlockBuffer {
public:
    explicit CMBlockBuffer(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

    size_t GetDataLength() const { return mBytes.size(); }
    uint8_t* GetData() { return mBytes.data(); }

private:
    std::vector<uint8_t> mBytes;
};

using CMBlockBufferRef = std::shared_ptr<CMBlockBuffer>;

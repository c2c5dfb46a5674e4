#pragma once

#include <string>

// Base of a media buffer's storage. The owner name is the producing unit's
// name, under which the pools record the block.
class KTAVBuffer {
public:
    explicit KTAVBuffer(const std::string& ownerName)
        : mOwnerName(ownerName)
    {
    }
    KTAVBuffer(const KTAVBuffer&) = delete;
    KTAVBuffer& operator=(const KTAVBuffer&) = delete;
    virtual ~KTAVBuffer() = default;

    const std::string& GetOwnerName() const { return mOwnerName; }

protected:
    std::string mOwnerName;
};

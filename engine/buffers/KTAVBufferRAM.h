#pragma once

#include "engine/buffers/KTAVBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

class KTAVMemoryPoolRAM;

// Storage in memory: one block of the engine manager's RAM pool, given back
// to the same pool when the storage dies.
class KTAVBufferRAM : public KTAVBuffer {
public:
    // Takes size bytes from the RAM pool; GetData is null when the pool gave
    // none (or the manager has no RAM pool yet).
    KTAVBufferRAM(const std::string& ownerName, int64_t size);
    ~KTAVBufferRAM() override;

    virtual uint8_t* GetData() const { return mData; }
    // The bytes asked for, even when the pool handed out a larger block.
    virtual int64_t GetCapacity() const { return mCapacity; }
    virtual int64_t GetSize() const { return mSize; }
    // Sets the used size without any check.
    virtual void SetSize(int64_t size) { mSize = size; }
    // Zeroes the whole capacity; the used size stays.
    virtual void Clear();
    // Copies length bytes to the start and makes them the used size; does
    // nothing when they do not fit the capacity.
    virtual void CopyFrom(const void* source, int64_t length);

private:
    uint8_t* mData = nullptr;
    int64_t mCapacity = 0;
    int64_t mSize = 0;
    // The pool the block came from, kept so the block goes back to it even
    // when the manager's pool is replaced meanwhile.
    std::shared_ptr<KTAVMemoryPoolRAM> mPool;
};

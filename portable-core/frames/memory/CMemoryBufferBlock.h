#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

// One aligned allocation that holds a CPU frame's planes, shared by the
// frame and its copies and kept with a pooled frame.
class CMemoryBufferBlock : public virtual CCountedObject {
public:
    // Aligned to 16 bytes for alignBits below 5, else to 1 << alignBits.
    // Throws std::bad_alloc when the memory cannot be had (a negative size
    // and alignBits above 30 included).
    CMemoryBufferBlock(int size, int alignBits);
    ~CMemoryBufferBlock() override;
    CMemoryBufferBlock(const CMemoryBufferBlock&) = delete;
    CMemoryBufferBlock& operator=(const CMemoryBufferBlock&) = delete;

    virtual uint8_t* GetAddress();
    virtual int32_t GetSize();
    virtual int32_t GetAlignmentBits();
    virtual bool IsSlowMemory();
    // "[Block:<block> Address:<address> Size:<size>]".
    virtual void Print(CLogText& text);

protected:
    // A block that owns no memory.
    CMemoryBufferBlock() = default;
    void SetSlowMemory(bool slow) { mSlowMemory = slow; }

private:
    uint8_t* mAddress = nullptr;
    int32_t mSize = 0;
    int32_t mAlignmentBits = 0;
    bool mSlowMemory = false;
};

using CMemoryBufferBlockPtr = CCountedPtr<CMemoryBufferBlock>;

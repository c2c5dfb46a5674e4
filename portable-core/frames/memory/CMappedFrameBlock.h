#pragma once

#include <cstdint>

#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameMapMode.h"
#include "portable-core/frames/core/CAbstractFrameMappedLock.h"
#include "portable-core/frames/memory/CMemoryBufferBlock.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/time/NoxRelativeTimeout.h"

// Keeps a frame of any library mapped into CPU memory for as long as CPU
// frames built over it live. It owns no memory: its address is the mapping's
// first plane.
class CMappedFrameBlock : public CMemoryBufferBlock {
public:
    // Maps the frame; throws the mapping's code (after a level-5 line) when
    // that fails, 0x80004003 for a null frame.
    CMappedFrameBlock(const CAbstractFramePtr& frame, const CAbstractFrameMapMode& mode,
                      const NoxRelativeTimeout& timeout);
    ~CMappedFrameBlock() override;

    uint8_t* GetAddress() override;
    // The mapped planes' adjacent size without alignment.
    int32_t GetSize() override;
    // "[CMappedFrameBlock:<block> Address:<address> Size:<size> Frame:[...]]".
    void Print(CLogText& text) override;

    virtual const CImageBufferSpec& GetBufferSpec();
    virtual const CAbstractFrameLockedPtr& GetLockedFrame();
    virtual CAbstractFrameMapMode GetMapMode();

    AFResult GetResult() const { return mResult; }

private:
    AFResult mResult = 0;
    CAbstractFrameMapMode mMapMode;
    CAbstractFrameMappedLock mLock;
    CImageBufferSpec mBufferSpec;
};

using CMappedFrameBlockPtr = CCountedPtr<CMappedFrameBlock>;

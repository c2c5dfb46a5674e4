#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "tests/support/frames/CGuardPagedMemoryBufferBlock.h"

// A frame of another library that maps into CPU memory: its planes lie one
// after another, 16-byte aligned, in a guard-paged block it owns, so that
// touching a byte past the block faults (the last plane ends right at the
// guard page when its size is a multiple of 16).
class CGuardPagedMappableFrame : public CAbstractFrame {
public:
    CGuardPagedMappableFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device);

    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;

private:
    CCountedPtr<CGuardPagedMemoryBufferBlock> mBlock;
};

/*
 * Lays all planes of a frame over one guard-paged block that is allocated at construction and
 * reused by each map.
 */
#include "tests/support/frames/CGuardPagedMappableFrame.h"

CGuardPagedMappableFrame::CGuardPagedMappableFrame(const CAbstractFrameSpec& spec,
                                                   const CAbstractFrameDevicePtr& device)
    : CAbstractFrame(spec, device, CAbstractFrameLockedPtr())
{
    // The 4 must match the one in DoMap: the block is sized for exactly that plane layout.
    const uint32_t size = spec.GetTraits().GetAdjacentAllocationSize(4);
    if (size > 0 && size <= 0x7FFFFFFFu)
        mBlock = new CGuardPagedMemoryBufferBlock(static_cast<int>(size));
}

AFResult CGuardPagedMappableFrame::DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode&)
{
    if (!mBlock)
        return static_cast<AFResult>(0x8007000E);
    // The cast assigns only the traits part; the plane addresses are filled in next.
    static_cast<CImageTraits&>(buffer) = GetSpec().GetTraits();
    return CImageBufferSpec::AssignAdjacentPlanes(buffer, mBlock->GetAddress(), 4) ? 0
                                                                                   : static_cast<AFResult>(0x80004005);
}

AFResult CGuardPagedMappableFrame::DoUnmap()
{
    return 0;
}

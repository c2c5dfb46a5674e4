#pragma once

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/frames/CKTAVFrameDevice.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"

// A frame over one engine video buffer: an existing buffer that it wraps
// (its pixels untouched, no lock held), or a new buffer for a frame store's
// description. A RAM buffer maps into CPU memory under the buffer's own
// read or write lock, held until the unmapping; a GPU buffer does not map.
class CKTAVFrame : public CAbstractFrame {
public:
    CKTAVFrame(const CKTAVFrameDevicePtr& device, const KTAVVideoBufferPtr& buffer);
    // Throws 0x80004005 when no buffer can be made for the store's spec.
    CKTAVFrame(const CKTAVFrameDevicePtr& device, const CAbstractFrameStorePtr& store);
    CKTAVFrame(const CKTAVFrameDevicePtr& device, const CAbstractFrameSpec& spec, const CImageTraits* formatTraits,
               double frameRate);
    ~CKTAVFrame() override;

    bool PrepareForRecycling() override;
    bool PrepareForReuse() override;
    // "[KTAVFrame:<frame> VideoBuffer:<buffer> Spec:<spec>]".
    void Print(CLogText& text) override;
    // 0x80004005 without a buffer or for a buffer whose storage or stride
    // does not hold the frame's planes, 0x80004001 for a GPU buffer, the
    // engine's lock failure otherwise; no lock is kept on failure.
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;
    // With kFrameMapModeNoWait the buffer's lock is only tried, and a busy
    // buffer answers the engine's time-out.
    bool CanMapWithoutWaiting() const override;

    const KTAVVideoBufferPtr& GetVideoBuffer() const { return mVideoBuffer; }
    bool IsWriteLocked() const { return mWriteLocked; }

private:
    KTAVVideoBufferPtr mVideoBuffer;
    CKTAVFrameDevicePtr mEngineDevice;
    bool mWriteLocked = false;
};

using CKTAVFramePtr = CCountedPtr<CKTAVFrame>;

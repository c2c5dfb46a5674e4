#pragma once

#include "platform/corevideo/CVPixelBuffer.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"

// A frame holding one reference to a CoreVideo image buffer. Such a frame
// cannot be mapped; the pixel-buffer frame derived from it can.
class CCoreVideoFrame : public CAbstractFrame {
public:
    // A frame of no store. The caller's reference to the buffer passes to
    // the frame, also when construction fails (it is then released).
    CCoreVideoFrame(const CAbstractFrameDevicePtr& device, const CAbstractFrameSpec& spec, CVImageBufferRef imageRef,
                    const CAbstractFrameLockedPtr& aliasingParent);
    // A pooled frame of the store's frame description; the reference passes as above.
    CCoreVideoFrame(const CAbstractFrameStorePtr& store, CVImageBufferRef imageRef);
    ~CCoreVideoFrame() override;

    // "[CoreVideoFrame:<frame> ImageRef:<buffer> Spec:" frame description "]".
    void Print(CLogText& text) override;
    // 0x8BF5000C: not mappable.
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;

    // Null only for a frame made without a buffer.
    CVImageBufferRef ImageRef = nullptr;
};

using CCoreVideoFramePtr = CCountedPtr<CCoreVideoFrame>;

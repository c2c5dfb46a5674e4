#pragma once

#include <cstdint>

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/iosurface/IOSurface.h"
#include "portable-core/frames/corevideo/CCoreVideoFrame.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"

class CCoreVideoPixelBufferPoolStore;

// A CoreVideo frame over a pixel buffer, mapped into CPU memory by locking
// the buffer. The CPU view takes its row lengths from the buffer and never
// reaches past it.
class CCoreVideoPixelBufferFrame : public CCoreVideoFrame {
public:
    // Over a new buffer made for the frame description.
    CCoreVideoPixelBufferFrame(const CCountedPtr<CCoreVideoFrameDevice>& device, const CAbstractFrameSpec& spec);
    // A pooled frame over a new buffer for the store's frame description (the store's
    // device must be a CoreVideo device).
    explicit CCoreVideoPixelBufferFrame(const CAbstractFrameStorePtr& store);
    // A pooled frame over the pool's buffer; it takes a reference of its own,
    // so the caller drops its one whether or not the frame was made.
    CCoreVideoPixelBufferFrame(CCoreVideoPixelBufferPoolStore* store, CVPixelBufferRef buffer);
    // Wraps an existing buffer (a reference is added), with the caller's
    // frame description as given.
    CCoreVideoPixelBufferFrame(const CCountedPtr<CCoreVideoFrameDevice>& device, const CAbstractFrameSpec& spec,
                               CVPixelBufferRef buffer);
    // Over a buffer made on the surface (a new one without surface).
    CCoreVideoPixelBufferFrame(const CCountedPtr<CCoreVideoFrameDevice>& device, const CAbstractFrameSpec& spec,
                               IOSurfaceRef surface, const CAbstractFrameLockedPtr& aliasingParent);

    // "[CCoreVideoPixelBufferFrame:<frame> PixelBufferRef:<buffer> Spec:" frame description "]".
    void Print(CLogText& text) override;
    // Locks the buffer (read-only for the Any and Read modes) and points the
    // planes at it; 0x8BF5000F when the buffer does not hold what the traits
    // describe.
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    // Unlocks with the options of the last map.
    AFResult DoUnmap() override;

    CVPixelBufferRef GetPixelBuffer() const { return ImageRef; }
    uint32_t GetLockOptions() const { return mLockOptions; }

private:
    // Unlocks after a refused map, logs the setting-spec line and answers
    // the code.
    AFResult RefuseMap(AFResult code);

    uint32_t mLockOptions = 0;
};

using CCoreVideoPixelBufferFramePtr = CCountedPtr<CCoreVideoPixelBufferFrame>;

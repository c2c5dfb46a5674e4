#pragma once

#include <cstdint>

#include "platform/corevideo/CVPixelBufferPool.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/imageconversion/CColorSpec.h"

// A store of CoreVideo frames whose buffers come from a CoreVideo pixel-buffer
// pool. It keeps no frames: each take wraps a fresh buffer of the pool, and a
// returned frame is deleted at once, which gives its buffer back to the pool.
class CCoreVideoPixelBufferPoolStore : public CAbstractFrameStore {
public:
    // A pool made for the device and the frame description (a CoreVideo frame description with
    // traits, subtype Default or CVIOSurface). Throws 0x80004003 for no
    // device, 0x80004005 for a frame description refused, or CoreVideo's code.
    CCoreVideoPixelBufferPoolStore(const CCountedPtr<CCoreVideoFrameDevice>& device, const CAbstractFrameSpec& spec,
                                   const char* name = nullptr);
    // The same on the device the set gives for the frame description; 0x80004005 when that
    // is no CoreVideo device.
    CCoreVideoPixelBufferPoolStore(const CAbstractFrameSpec& spec, const CCountedPtr<CAbstractFrameDeviceSet>& deviceSet,
                                   const char* name = nullptr);
    // Around an existing pool (retained); the frame description is read from one of its
    // buffers, map mode ReadWrite.
    CCoreVideoPixelBufferPoolStore(const CCountedPtr<CCoreVideoFrameDevice>& device, CVPixelBufferPoolRef pool,
                                   const char* name, const CColorSpec& colorSpec);
    ~CCoreVideoPixelBufferPoolStore() override;

    // A new frame over a buffer of the pool; a failure to obtain one is
    // logged, and null answered.
    CRecycledCountedObjectPtr AttemptToMakeNewObject() override;
    // Always empty.
    CRecycledCountedObject* PopFreeObject() override;
    // Keeps nothing.
    bool PushFreeObject(CRecycledCountedObject* object) override;

    CVPixelBufferPoolRef GetPool() const { return mPool; }

private:
    CVPixelBufferPoolRef mPool = nullptr;
};

using CCoreVideoPixelBufferPoolStorePtr = CCountedPtr<CCoreVideoPixelBufferPoolStore>;

#pragma once

#include "engine/frames/CKTAVFrameLibrary.h"
#include "portable-core/frames/core/CAbstractFrameDevice.h"

// The device of engine-buffer frames. It has no adapter and makes frames
// only for frame stores (with a new engine buffer each); frames over
// existing buffers are made by the engine's conversion.
class CKTAVFrameDevice : public CAbstractFrameDevice {
public:
    explicit CKTAVFrameDevice(const CKTAVFrameLibraryPtr& library);
    ~CKTAVFrameDevice() override;

    CAbstractFrameType GetType() override;
    // Null when the frame cannot be made.
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;

    const CKTAVFrameLibraryPtr& GetLibrary() const { return mLibrary; }

private:
    CKTAVFrameLibraryPtr mLibrary;
};

using CKTAVFrameDevicePtr = CCountedPtr<CKTAVFrameDevice>;

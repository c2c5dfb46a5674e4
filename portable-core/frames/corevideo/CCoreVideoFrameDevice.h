#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"

// Makes the CoreVideo frames (type 8) of one CoreVideo adapter: frames over
// new pixel buffers made from their frame description, pooled or not.
class CCoreVideoFrameDevice : public CAbstractFrameDevice {
public:
    // Throws 0x80004003 for a null adapter.
    explicit CCoreVideoFrameDevice(const CCountedPtr<CCoreVideoAdapterID>& adapter);
    ~CCoreVideoFrameDevice() override;

    CAbstractFrameType GetType() override;
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override;
    // Logs a failure at level 4 to the library's logger and answers null.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    // Types Any and CoreVideo, subtypes Any, Default, the two OpenGL ones and
    // CVIOSurface, on an adapter that is the same as the device's.
    bool IsSpecCompatible(const CAbstractFrameSpec& spec) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;

    const CCountedPtr<CCoreVideoAdapterID>& GetCoreVideoAdapter() const { return mAdapter; }
    const CCountedPtr<CCoreVideoLibrary>& GetLibrary() const { return mLibrary; }

private:
    // The library's logger; none when the adapter has no library.
    CRelayLoggerPtr GetLibraryLogger();

    CCountedPtr<CCoreVideoAdapterID> mAdapter;
    CCountedPtr<CCoreVideoLibrary> mLibrary;
};

using CCoreVideoFrameDevicePtr = CCountedPtr<CCoreVideoFrameDevice>;

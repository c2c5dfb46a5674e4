#pragma once

#include "engine/sinks/NDILoader.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/foundation/NSTimer.h"
#include "platform/objc/NSObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class DXUNoDeviceNDISource;
using DXUNoDeviceNDISourcePtr = std::shared_ptr<DXUNoDeviceNDISource>;

// The application's NDI source while no capture runs: its own sender under
// the engine's display name, sending the placeholder picture once a second
// and noting how many receivers watch. Used on the main thread only.
class DXUNoDeviceNDISource : public NSObject {
public:
    // Nothing is loaded yet.
    DXUNoDeviceNDISource() = default;
    // Stops the timer and unloads the runtime with its sender.
    ~DXUNoDeviceNDISource() override;

    // Loads the runtime and starts the send timer; false (and no timer)
    // when the runtime cannot be loaded. The object must be held shared.
    bool prepare();
    // Whether prepare has loaded the runtime.
    bool isPrepared() const { return mNdiloader.isLoaded(); }
    // Takes the picture (rows of width x 4 bytes of premultiplied B, G, R, A)
    // and sends it at once; false while the runtime is not loaded.
    bool sendBitmapData(const std::vector<uint8_t>& data, CGSize imageSize);

    uint64_t numConnections() const { return mNumConnections; }
    void setNumConnections(uint64_t count) { mNumConnections = count; }
    const std::vector<uint8_t>& placeholderData() const { return mPlaceholderData; }
    const std::shared_ptr<NSTimer>& sendTimer() const { return mSendTimer; }

    // One send of the current picture; false without one.
    bool _sendBitmapData();

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    // The loader with its table and sender in reach of this sender's calls.
    class Loader : public NDILoader {
    public:
        bool isLoaded() const { return mLibHandle != nullptr; }
        const NDIlib_v3* methods() const { return mLibMethods; }
        NDIlib_send_instance_t instance() const { return mLibInstance; }
    };

    Loader mNdiloader;
    std::vector<uint8_t> mPlaceholderData;
    CGSize mPlaceholderSize;
    std::shared_ptr<NSTimer> mSendTimer;
    uint64_t mNumConnections = 0;
};

#pragma once

#include "platform/avfoundation/AVMediaType.h"

#include <cstdint>
#include <string>
#include <vector>

// What a simulated capture device is: the values its device object reports.
// A muxed device lists AVMediaTypeMuxed and reports video and audio too.
struct AVCaptureDeviceProfile {
    std::string uniqueID;
    std::string localizedName;
    std::vector<AVMediaType> mediaTypes;
    // Unique IDs of the linked devices, in order; those not in the device
    // list when asked are left out.
    std::vector<std::string> linkedDeviceIDs;
    // The active format; a device without video has no frame-rate range and
    // no format description.
    double maxFrameRate = 0.0;
    int32_t width = 0;
    int32_t height = 0;
};

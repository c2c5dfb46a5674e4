#pragma once

#include <cstdint>

// One capture device's encoder preferences as kept in JSON text. No
// defaults: reading overwrites only the members present with the right type.
struct DeviceEncoderSettings {
    int32_t maxHeight;
    bool preserveNativeFormat;
    double qualityMultiplier;
    bool enable60fps;
    bool deinterlaceOnHost;
};

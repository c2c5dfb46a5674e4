#pragma once

#include <cstdint>
#include <string>

// A USB capture device's path, "usb://" vendor "/" product "/" location in
// decimal. Reading is lenient as the engine always was: the text after the
// last "/" gives the location when the fourth token does not, a fifth token
// and anything after it is ignored, and a path without the "usb:" scheme is
// read by token position all the same. A "usb:" path whose numbers are not
// decimal numbers of their size is malformed and names no device.
struct KTAVUSBDevicePath {
    uint16_t mVendorID = 0;
    uint16_t mProductID = 0;
    uint32_t mLocationID = 0;
    // The first token is "usb:".
    bool mHasScheme = false;
    // False for a malformed "usb:" path; mMalformedReason says why.
    bool mValid = true;
    std::string mMalformedReason;

    static KTAVUSBDevicePath Parse(const std::string& path);
};

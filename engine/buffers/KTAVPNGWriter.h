#pragma once

#include <cstdint>
#include <string>

// Writes 8-bit RGB pictures as PNG files, tagged with the BT.709 primaries.
// The file is written to a temporary file in the same folder, flushed and
// renamed over the path, so a reader never sees half a file and a failed
// write leaves no file behind.
class KTAVPNGWriter {
public:
    // rows: height rows of width R G B triples, bytesPerRow apart. False when
    // the picture is empty or the file cannot be written.
    static bool WriteRGB(const std::string& path, const uint8_t* rows, int32_t width, int32_t height,
                         int32_t bytesPerRow);
};

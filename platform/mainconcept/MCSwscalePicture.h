#pragma once

#include <cstdint>

// One picture as the stand-ins hand it to libswscale: planes as pointers
// with line strides, in the FourCC's own plane order.
struct MCSwscalePicture {
    uint32_t fourCC = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t planeCount = 0;
    uint8_t* plane[4] = {};
    int32_t stride[4] = {};
};

// Quality of a scale: the libswscale filter picked for it.
enum class MCSwscaleQuality { Fast, Good, Best };

// Outcome of MCSwscaleScale.
enum class MCSwscaleResult { Ok, OutOfMemory, Unsupported };

// The number of planes libswscale expects for a FourCC; 0 for a FourCC it
// cannot read or write.
int32_t MCSwscalePlaneCount(uint32_t fourCC);

// Fills a picture of a FourCC whose planes follow one another from data:
// the first plane with stride, the others with the stride the format's
// chroma sampling gives. False for a FourCC without a libswscale format.
bool MCSwscaleFillPlanes(MCSwscalePicture* picture, uint32_t fourCC, uint8_t* data, int32_t stride,
                         int32_t width, int32_t height);

// Scales and converts source into destination. Pictures with fewer planes
// than their FourCC needs, a stride shorter than a row, or a FourCC without
// a libswscale format answer Unsupported. Interlaced pictures of even
// heights are scaled one field at a time.
MCSwscaleResult MCSwscaleScale(const MCSwscalePicture& source, const MCSwscalePicture& destination,
                               MCSwscaleQuality quality, bool interlaced);

#pragma once

#include <cstdint>
#include <memory>

struct CMVideoDimensions {
    int32_t width = 0;
    int32_t height = 0;
};

// The description of a video format; only its dimensions are kept.
class CMVideoFormatDescription {
public:
    explicit CMVideoFormatDescription(CMVideoDimensions dimensions) : mDimensions(dimensions) {}

    CMVideoDimensions dimensions() const { return mDimensions; }

private:
    CMVideoDimensions mDimensions;
};

using CMVideoFormatDescriptionRef = std::shared_ptr<const CMVideoFormatDescription>;

// Zero dimensions for a null description.
inline CMVideoDimensions CMVideoFormatDescriptionGetDimensions(const CMVideoFormatDescriptionRef& description)
{
    return description ? description->dimensions() : CMVideoDimensions{};
}

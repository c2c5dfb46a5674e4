#pragma once

#include <cstdint>

#include "portable-core/sockets/CBitstreamTag.h"

// A tag that records a delay added to a stream, in the stream's own units.
class CAddedDelayTag : public CBitstreamTag {
public:
    explicit CAddedDelayTag(int64_t delay = 0) : mDelay(delay) {}

    int64_t mDelay;
};

#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/units/KTAVPinQueueMode.h"

#include <cstdint>

// What the unit graph asks of a filter. KTAVFilter implements both with its
// virtual operations of the same names.
class KTAVFilterInterface {
public:
    virtual ~KTAVFilterInterface() = default;

    virtual int32_t GetFilterType() const = 0;
    virtual KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) = 0;
};

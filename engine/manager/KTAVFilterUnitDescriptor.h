#pragma once

#include "engine/manager/KTAVUnitDescriptor.h"

#include <cstdint>

// A registered filter in the manager's listings: its unit description and
// its filter type. A plain value.
struct KTAVFilterUnitDescriptor : public KTAVUnitDescriptor {
    int32_t mFilterType = 0;

    bool operator==(const KTAVFilterUnitDescriptor& other) const = default;
};

#pragma once

// Shared constants, second group: the pseudo-property under which an observer
// hears every property of an object (an empty property name stands for it).

#include "engine/core/KTAVConstantsFileNames.h"

static const std::string kKTAVPropCommonObserver = "Common Observer";

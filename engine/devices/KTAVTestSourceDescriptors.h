#pragma once

#include "engine/manager/KTAVSourceDescriptor.h"

#include <vector>

// The two combined test sources the engine offers: source type 1, usage
// type 4, "A/V Test Generator" at "AVTESTGEN_1" and "A/V Test Generator (2)"
// at "AVTESTGEN_2".
std::vector<KTAVSourceDescriptor> GetTestSourceDescriptors();

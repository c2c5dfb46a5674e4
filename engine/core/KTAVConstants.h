#pragma once

// All groups of the engine's shared constants, in their order.

#include "engine/units/KTAVConstantsFileNames.h"
#include "engine/units/KTAVConstantsCommonObserver.h"
#include "engine/units/KTAVConstantsProperties.h"
#include "engine/units/KTAVConstantsLogFiles.h"
#include "engine/units/KTAVConstantsPinProperties.h"
#include "engine/units/KTAVConstantsFolders.h"
#include "engine/units/KTAVConstantsMetadata.h"
#include "engine/units/KTAVConstantsDeviceModels.h"

#pragma once

// All groups of the engine's shared constants, in their order.

#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVConstantsLogFiles.h"
#include "engine/core/KTAVConstantsPinProperties.h"
#include "engine/core/KTAVConstantsFolders.h"
#include "engine/core/KTAVConstantsMetadata.h"
#include "engine/core/KTAVConstantsDeviceModels.h"

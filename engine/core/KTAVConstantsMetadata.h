#pragma once

// Shared constants, seventh group: texts of the recording metadata.

#include "engine/core/KTAVConstantsFileNames.h"

static const std::string kKTAVMetadataNoMetaData = "NoMetaData";
static const std::string kKTAVMetadataEmpty = "Empty";
static const std::string kKTAVMetadataVideo = "Video";

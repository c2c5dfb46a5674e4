#pragma once

// Shared constants, sixth group: the maker's names (used in folder paths), the
// sub-folders of the engine's data folder, the settings file and the default
// maximum preview resolution.

#include "engine/core/KTAVConstantsFileNames.h"
#include "portable-core/geometry/KTCSizeInteger.h"

static const std::string kKTAVMakerName = "Velmora";
static const std::string kKTAVMakerLongName = "Velmora Systems";
static const std::string kKTAVFolderOverrides = "Overrides";
static const std::string kKTAVFolderLog = "Log";
static const std::string kKTAVFolderRecordings = "Recordings";
static const std::string kKTAVFolderTmp = "Tmp";
static const std::string kKTAVFolderEDID = "EDID";
static const std::string kKTAVSettingsFileName = "Settings.json";
static const KTCSizeInteger kKTAVDefaultMaximumPreviewResolution{3840, 2160};

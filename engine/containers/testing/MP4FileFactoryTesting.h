#pragma once

#include <functional>

#include "engine/core/KTAVFileInterface.h"

// Tests only: the file objects that MP4FileFactory hands out (an empty
// function restores the engine's file).
void MP4FileFactorySetForTesting(std::function<KTAVFileInterfacePtr()> factory);

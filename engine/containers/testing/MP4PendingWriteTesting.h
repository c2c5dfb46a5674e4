#pragma once

#include <functional>

#include "engine/core/KTAVFileInterface.h"

// Tests only: the file object through which MP4PendingWrite writes its
// journal (an empty function restores the engine's file).
void MP4PendingWriteSetFileFactoryForTesting(std::function<KTAVFileInterfacePtr()> factory);

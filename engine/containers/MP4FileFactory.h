#pragma once

#include "engine/core/KTAVFileInterface.h"

// Makes the file objects through which the MP4 helpers open files by path
// (trimming, the rewrite journal): the engine's file, unless a test installs
// another.
class MP4FileFactory {
public:
    static KTAVFileInterfacePtr Create();
};

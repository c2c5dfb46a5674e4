#pragma once

#include "portable-core/objects/CCountedPtr.h"

class CAbstractFrameDevice;

// The parameters of an alias request: the device that is going to use the
// aliased content (null when none).
struct CAbstractAliasingPars {
    CCountedPtr<CAbstractFrameDevice> mDevice;
};

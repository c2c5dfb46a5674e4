#pragma once

#include "platform/appkit/NSWindow.h"

#include <string>

// The English title a window had before it was localised, kept with the
// window: the prefix of its controls' localisation keys.
class NSWindowUnlocalizedWindowTitle {
public:
    // Empty until one is stored.
    static std::string unlocalizedWindowTitle(const NSWindow& window);
    static void setUnlocalizedWindowTitle(NSWindow& window, const std::string& title);
};

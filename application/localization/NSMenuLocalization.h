#pragma once

#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSBundle.h"

#include <memory>

// Localises a menu and its items in place, once; titles are keys by
// themselves, with no window prefix. With printing on, writes the menu's
// header and the entries of its items to standard output. A null bundle is
// the main bundle.
class NSMenuLocalization {
public:
    static void localize(NSMenu& menu);
    static void localize(NSMenu& menu, const std::shared_ptr<NSBundle>& bundle);
    static void localize(NSMenu& menu, const std::shared_ptr<NSBundle>& bundle, bool print);
};

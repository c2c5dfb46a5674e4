#pragma once

#include "platform/appkit/NSMenuItem.h"
#include "platform/foundation/NSBundle.h"

#include <memory>

// Localises a menu item and its submenu in place, once; separators are left
// alone and never marked. With printing on, an item without a submenu
// writes its entry; a submenu writes its own. A null bundle is the main
// bundle.
class NSMenuItemLocalization {
public:
    static void localize(NSMenuItem& item);
    static void localize(NSMenuItem& item, const std::shared_ptr<NSBundle>& bundle);
    static void localize(NSMenuItem& item, const std::shared_ptr<NSBundle>& bundle, bool print);
};

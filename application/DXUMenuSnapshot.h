#pragma once

#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSStatusItem.h"

#include <string>
#include <vector>

// The status item as a front end shows it: its icon and its menu, every
// item validated through the application's action chain at the moment the
// snapshot is taken (so check marks come from validation only).
class DXUMenuSnapshot {
public:
    struct Entry {
        NSMenuItemPtr item;
        std::string title;
        bool separator = false;
        bool enabled = false;
        bool checked = false;
        // 1-based among the non-separator items; 0 for separators.
        int number = 0;
    };

    // The first status item of the system status bar; empty without one.
    static DXUMenuSnapshot Take();

    bool hasStatusItem = false;
    // "[●]" while capturing (the active images), else "[○]".
    std::string icon;
    std::vector<Entry> entries;

    // One line per entry: "<n>  <title>" with " ✓" when checked and
    // " (disabled)" when disabled; separators as "──────────".
    std::vector<std::string> plainLines() const;
};

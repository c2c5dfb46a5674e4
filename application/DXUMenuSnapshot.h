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
        // The key that chooses it, shown before its title: "p" for the
        // preferences, "q" for quitting, else its number ("1", "2", …) among
        // the other items; empty for separators.
        std::string key;
    };

    // The first status item of the system status bar; empty without one.
    static DXUMenuSnapshot Take();

    bool hasStatusItem = false;
    // "[●]" while capturing (the active images), else "[○]".
    std::string icon;
    std::vector<Entry> entries;

    // One line per entry: "<key>  <title>" with " ✓" when checked and
    // " (disabled)" when disabled; separators as "──────────".
    std::vector<std::string> plainLines() const;
};

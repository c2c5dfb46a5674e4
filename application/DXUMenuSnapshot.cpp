/*
 * Captures the shown state of the first status item and formats it as text. Take reads the icon,
 * then validates the menu items in order and gives them their keys; plainLines works from the
 * stored entries alone and doesn't ask the application again.
 */
#include "application/DXUMenuSnapshot.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusBar.h"

DXUMenuSnapshot DXUMenuSnapshot::Take()
{
    DXUMenuSnapshot snapshot;
    const auto& items = NSStatusBar::systemStatusBar().statusItems();
    if (items.empty())
        return snapshot;
    const NSStatusItemPtr& statusItem = items.front();
    snapshot.hasStatusItem = true;
    const std::string image = statusItem->image() ? statusItem->image()->name() : std::string();
    // Only the start of the name counts; a status item without an image gets the hollow mark.
    snapshot.icon = image.rfind("StatusItemActive", 0) == 0 ? "[●]" : "[○]";
    if (!statusItem->menu())
        return snapshot;
    const NSApplicationPtr application = NSApplication::sharedApplication();
    int number = 0;
    for (const NSMenuItemPtr& item : statusItem->menu()->itemArray()) {
        Entry entry;
        entry.item = item;
        entry.title = item->title();
        entry.separator = item->isSeparatorItem();
        if (!entry.separator) {
            entry.enabled = application->validateMenuItem(*item);
            item->setEnabled(entry.enabled);
            // Read after validation, which may set the state.
            entry.checked = item->state() == NSControlStateValueOn;
            const std::string action = item->action();
            // The number advances only for the remaining items: start, separator, preferences,
            // help, quit get "1", "", "p", "2", "q".
            entry.key = action == "showPreferences:"       ? "p"
                        : action == "terminateInBackground:" ? "q"
                                                             : std::to_string(++number);
        }
        snapshot.entries.push_back(std::move(entry));
    }
    return snapshot;
}

std::vector<std::string> DXUMenuSnapshot::plainLines() const
{
    std::vector<std::string> lines;
    for (const Entry& entry : entries) {
        if (entry.separator) {
            lines.push_back("──────────");
            continue;
        }
        std::string line = entry.key + "  " + entry.title;
        if (entry.checked)
            line += " ✓";
        if (!entry.enabled)
            line += " (disabled)";
        lines.push_back(line);
    }
    return lines;
}

#pragma once

#include <memory>
#include <string>
#include <vector>

// The user's login items: the programs the session starts at login, each with
// a display name and its target's file URL. The list of the platform is the
// autostart folder of the desktop ("$XDG_CONFIG_HOME/autostart", one
// desktop entry per item, in file-name order); tests install a list kept in
// memory (testing/LSSharedFileListTesting.h).
struct LSSharedFileListItem {
    std::string displayName;
    // "file://" and the target's path, percent-encoded.
    std::string url;
    // Where the item is kept: the desktop entry's path, or a number.
    std::string storage;
};

class LSSharedFileList {
public:
    virtual ~LSSharedFileList() = default;
    // The items in the list's order.
    virtual std::vector<LSSharedFileListItem> snapshot() = 0;
    // False when the item could not be removed (or is no longer there).
    virtual bool remove(const LSSharedFileListItem& item) = 0;
    // Appends an item for the file URL of a local path; false when it could
    // not be added.
    virtual bool insertLast(const std::string& displayName, const std::string& path) = 0;
};

using LSSharedFileListRef = std::shared_ptr<LSSharedFileList>;

enum class LSSharedFileListType { SessionLoginItems };
inline constexpr LSSharedFileListType kLSSharedFileListSessionLoginItems = LSSharedFileListType::SessionLoginItems;

// The login items of the user's session: the installed test list, else the
// autostart folder of the current environment.
LSSharedFileListRef LSSharedFileListCreate(LSSharedFileListType type);

// The file URL of an absolute path, as the items carry it.
std::string LSFileURLForPath(const std::string& path);

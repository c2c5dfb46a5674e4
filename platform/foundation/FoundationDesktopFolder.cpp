/*
 * Answers the user's desktop folder as a list of one path, empty when none is known.
 */
#include "platform/foundation/FoundationDesktopFolder.h"

#include "platform/foundation/FoundationUserDirs.h"

std::vector<std::string> FoundationSearchDesktopFolders()
{
    std::string desktop = FoundationUserFolder("XDG_DESKTOP_DIR", "Desktop");
    if (desktop.empty())
        return {};
    return {desktop};
}

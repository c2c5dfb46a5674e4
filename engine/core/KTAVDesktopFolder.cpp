#include "engine/core/KTAVDesktopFolder.h"

#include "platform/foundation/FoundationDesktopFolder.h"

std::string GetDesktopFolder()
{
    std::vector<std::string> folders = FoundationSearchDesktopFolders();
    return folders.empty() ? std::string() : folders.back();
}

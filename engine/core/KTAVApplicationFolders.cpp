#include "engine/core/KTAVApplicationFolders.h"

#include "platform/foundation/FoundationMoviesFolder.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

#include <mutex>

namespace {

struct ApplicationNames {
    std::mutex mutex;
    std::string internalName = "Pontaro";
    std::string displayName = "Pontaro";
    std::string thirdName = "Pontaro";
};

ApplicationNames& Names()
{
    static ApplicationNames names;
    return names;
}

std::string DisplayName()
{
    std::lock_guard<std::mutex> lock(Names().mutex);
    return Names().displayName;
}

void CreateWhenAsked(const std::string& folder, bool create)
{
    if (create && !NoxFile_DirectoryExists(folder))
        NoxFile_CreateDirectory(folder, true);
}

} // namespace

void SetApplicationNames(const std::string& internalName, const std::string& displayName,
                         const std::string& thirdName)
{
    std::lock_guard<std::mutex> lock(Names().mutex);
    Names().internalName = internalName;
    Names().displayName = displayName;
    Names().thirdName = thirdName;
}

std::string GetApplicationName(bool internal)
{
    std::lock_guard<std::mutex> lock(Names().mutex);
    return internal ? Names().internalName : Names().displayName;
}

std::string GetCompanyName(bool shortForm)
{
    return shortForm ? "Velmora" : "Velmora Systems";
}

std::string GetApplicationSupportFolder(bool create)
{
    std::string folder = NoxFile_GetApplicationSupportDirectory(false);
    if (folder.empty())
        return std::string();
    CreateWhenAsked(folder, create);
    folder = NoxFile_CombinePath(folder, GetCompanyName(true));
    CreateWhenAsked(folder, create);
    folder = NoxFile_CombinePath(folder, DisplayName());
    CreateWhenAsked(folder, create);
    return folder;
}

std::string GetMoviesFolder(bool create)
{
    const std::vector<std::string> found = FoundationSearchMoviesFolders();
    if (found.empty())
        return std::string();
    if (!NoxFile_DirectoryExists(found.front()))
        KTAVAssertionFailed();
    const std::string folder = NoxFile_CombinePath(found.front(), DisplayName());
    CreateWhenAsked(folder, create);
    return folder;
}

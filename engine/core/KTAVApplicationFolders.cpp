#include "engine/core/KTAVApplicationFolders.h"

#include "engine/core/KTAVConstantsFolders.h"
#include "platform/foundation/FoundationMoviesFolder.h"
#include "platform/foundation/NSLog.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

#include <cerrno>
#include <cstring>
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

// False when the folder was asked for and could not be made, which the log
// then tells with the system's reason; the folders inside it are not tried.
// Untold, the user read only a later "No such file or directory" about the
// settings file inside it.
bool CreateWhenAsked(const std::string& folder, bool create)
{
    if (!create || NoxFile_DirectoryExists(folder))
        return true;
    errno = 0;
    if (NoxFile_CreateDirectory(folder, true) && NoxFile_DirectoryExists(folder))
        return true;
    // Made "successfully" over a file of that name: mkdir said it exists.
    const int error = errno != 0 ? errno : EEXIST;
    NSLog("The folder %s cannot be made: %s", folder.c_str(), strerror(error));
    return false;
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
    return shortForm ? kKTAVMakerName : kKTAVMakerLongName;
}

std::string GetApplicationSupportFolder(bool create)
{
    std::string folder = NoxFile_GetApplicationSupportDirectory(false);
    if (folder.empty())
        return std::string();
    bool made = CreateWhenAsked(folder, create);
    folder = NoxFile_CombinePath(folder, GetCompanyName(true));
    made = made && CreateWhenAsked(folder, create);
    folder = NoxFile_CombinePath(folder, DisplayName());
    if (made)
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

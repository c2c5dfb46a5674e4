/*
 * Creates the folder with mkdtemp and deletes the tree on destruction, after a walk from the top
 * down that gives the owner access again.
 */
#include "tests/support/CTestTemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Tests may close folders to the owner; open them again so they can be removed.
void OpenFoldersBelow(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Has to come before the listing, which fails on a closed folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    // is_directory follows links, so links are excluded to leave folders outside the tree
    // unchanged.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            OpenFoldersBelow(entry.path());
}

} // namespace

CTestTemporaryFolder::CTestTemporaryFolder(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name into this array.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    mPath = name.data();
}

CTestTemporaryFolder::~CTestTemporaryFolder()
{
    OpenFoldersBelow(mPath);
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

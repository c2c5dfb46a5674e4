/*
 * Checks that the movies folder is $HOME/Videos until user-dirs.dirs names another one, using a
 * scratch home and a restored environment. The file is added between two searches, so the second
 * call must read it anew and pick the videos entry after the desktop one.
 */
#include "platform/foundation/FoundationMoviesFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

TEST(MoviesFolderSearch, VideosEntryElseHomeVideos)
{
    const CTestSavedEnvironment saved{"HOME", "XDG_CONFIG_HOME"};
    const CTestTemporaryFolder folder("movies");
    const std::string home = folder.GetPath();
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(FoundationSearchMoviesFolders(), (std::vector<std::string>{home + "/Videos"}));
    std::filesystem::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/D\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    EXPECT_EQ(FoundationSearchMoviesFolders(), (std::vector<std::string>{home + "/Filme"}));
}

#include "platform/foundation/FoundationMoviesFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(MoviesFolderSearch, VideosEntryElseHomeVideos)
{
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    char pattern[] = "/tmp/movies-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(FoundationSearchMoviesFolders(), (std::vector<std::string>{home + "/Videos"}));
    std::filesystem::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/D\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    EXPECT_EQ(FoundationSearchMoviesFolders(), (std::vector<std::string>{home + "/Filme"}));

    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(home);
}

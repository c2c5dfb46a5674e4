/*
 * Answers the user's movies folder as a list of one path, empty when none is known.
 */
#include "platform/foundation/FoundationMoviesFolder.h"

#include "platform/foundation/FoundationUserDirs.h"

std::vector<std::string> FoundationSearchMoviesFolders()
{
    std::string movies = FoundationUserFolder("XDG_VIDEOS_DIR", "Videos");
    if (movies.empty())
        return {};
    return {movies};
}

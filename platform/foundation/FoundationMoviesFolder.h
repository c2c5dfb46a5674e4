#pragma once

#include <string>
#include <vector>

// The user-domain search for the movies folder: the videos entry of the
// user's folder list ($XDG_CONFIG_HOME or ~/.config, "user-dirs.dirs"), else
// the home folder's "Videos". Empty when no home folder is known.
std::vector<std::string> FoundationSearchMoviesFolders();

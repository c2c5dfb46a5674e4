#pragma once

#include <string>

// Moves a file that holds nothing usable out of its place, as
// "<path>.bad", or ".bad.2", ".bad.3" and on when that name is taken, never
// over an earlier copy, so that every damaged file stays for the user to
// look at. 0 with the copy's name in kept; EEXIST when maxCopies copies exist
// already; otherwise the errno of the move (the file is left where it is).
int PosixSetAsideDamagedFile(const std::string& path, int maxCopies, std::string& kept);

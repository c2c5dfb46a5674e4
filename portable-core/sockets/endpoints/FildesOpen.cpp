/*
 * Maps a null path to -1, since a std::string must not be built from null.
 */
#include "portable-core/sockets/endpoints/FildesOpen.h"

#include <string>

#include "portable-core/files/PlatformFilePrimitives.h"

int OpenFildes(const char* path, int openFlags, int mode)
{
    return path ? PlatformOpen(std::string(path), openFlags, mode) : -1;
}

#include "portable-core/sockets/endpoints/FildesOpen.h"

#include <string>

#include "portable-core/base/NoxResult.h"
#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/sockets/SocketResults.h"

int OpenFildesOrThrow(const char* path, int openFlags, int mode)
{
    const int fd = path ? PlatformOpen(std::string(path), openFlags, mode) : -1;
    if (fd < 0)
        NoxThrowIfFailed(kSocketIOError);
    return fd;
}

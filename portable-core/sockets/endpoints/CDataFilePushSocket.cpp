/*
 * Opens the path while building the base, which never closes its descriptor, so the destructor
 * here does.
 */
#include "portable-core/sockets/endpoints/CDataFilePushSocket.h"

#include <unistd.h>

#include "portable-core/sockets/endpoints/FildesOpen.h"

CDataFilePushSocket::CDataFilePushSocket(const char* path, int frameSize, int openFlags, int mode)
    : CDataFildesPushSocket(OpenFildes(path, openFlags, mode), frameSize)
{
}

CDataFilePushSocket::~CDataFilePushSocket()
{
    ::close(mFd);
}

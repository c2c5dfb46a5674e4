/*
 * Opens the path while building the base, which never closes its descriptor, so the destructor
 * here does.
 */
#include "portable-core/sockets/endpoints/CDataFilePullSocket.h"

#include <unistd.h>

#include "portable-core/sockets/endpoints/FildesOpen.h"

CDataFilePullSocket::CDataFilePullSocket(const char* path, int frameSize, int openFlags, int mode)
    : CDataFildesPullSocket(OpenFildes(path, openFlags, mode), frameSize)
{
}

CDataFilePullSocket::~CDataFilePullSocket()
{
    ::close(mFd);
}

/*
 * Opens one descriptor for both faces and closes it once, through the pull face's copy of it.
 */
#include "portable-core/sockets/endpoints/CDataFileSocket.h"

#include <unistd.h>

#include "portable-core/sockets/endpoints/FildesOpen.h"

CDataFileSocket::CDataFileSocket(const char* path, int frameSize, int openFlags, int mode)
    : CDataFildesSocket(OpenFildes(path, openFlags, mode), frameSize)
{
}

CDataFileSocket::~CDataFileSocket()
{
    ::close(CDataFildesPullSocket::mFd);
}

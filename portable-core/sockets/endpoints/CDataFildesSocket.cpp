/*
 * Gives both faces the same descriptor, each keeping its own mFd copy.
 */
#include "portable-core/sockets/endpoints/CDataFildesSocket.h"

CDataFildesSocket::CDataFildesSocket(int descriptor, int frameSize)
    : CDataFildesPullSocket(descriptor, frameSize), CDataFildesPushSocket(descriptor, frameSize)
{
}

/*
 * Instantiates the caching socket for data and sound, matching the header's extern declarations.
 */
#include "portable-core/sockets/buffers/TInputCachingSocket.h"

template class TInputCachingSocket<CDataForwardPullSocket>;
template class TInputCachingSocket<CSoundForwardPullSocket>;

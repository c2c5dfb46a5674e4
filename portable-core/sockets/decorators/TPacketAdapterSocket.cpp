/*
 * Instantiates the packet adapter for the data and sound pull bases.
 */
#include "portable-core/sockets/decorators/TPacketAdapterSocket.h"

template class TPacketAdapterSocket<CDataForwardPullSocket>;
template class TPacketAdapterSocket<CSoundForwardPullSocket>;

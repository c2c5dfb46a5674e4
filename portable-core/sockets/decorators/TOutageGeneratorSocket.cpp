/*
 * Instantiates the outage generator for the data and sound pull bases.
 */
#include "portable-core/sockets/decorators/TOutageGeneratorSocket.h"

template class TOutageGeneratorSocket<CDataForwardPullSocket>;
template class TOutageGeneratorSocket<CSoundForwardPullSocket>;

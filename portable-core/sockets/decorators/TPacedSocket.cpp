/*
 * Instantiates the paced socket for the pull, push and pump bases, each for data and for sound.
 */
#include "portable-core/sockets/decorators/TPacedSocket.h"

template class TPacedSocket<CDataForwardPullSocket>;
template class TPacedSocket<CDataForwardPushSocket>;
template class TPacedSocket<CDataForwardPumpSocket>;
template class TPacedSocket<CSoundForwardPullSocket>;
template class TPacedSocket<CSoundForwardPushSocket>;
template class TPacedSocket<CSoundForwardPumpSocket>;

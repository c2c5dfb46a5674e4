#include "portable-core/sockets/decorators/TBalanceMeterSocket.h"

template class TBalanceMeterSocket<CDataForwardPullSocket>;
template class TBalanceMeterSocket<CDataForwardPushSocket>;
template class TBalanceMeterSocket<CDataForwardPumpSocket>;
template class TBalanceMeterSocket<CSoundForwardPullSocket>;
template class TBalanceMeterSocket<CSoundForwardPushSocket>;
template class TBalanceMeterSocket<CSoundForwardPumpSocket>;

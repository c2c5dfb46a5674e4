#include "portable-core/sockets/decorators/TDiverterSocket.h"

template class TDiverterSocket<CDataForwardPullSocket>;
template class TDiverterSocket<CDataForwardPushSocket>;
template class TDiverterSocket<CDataForwardPumpSocket>;
template class TDiverterSocket<CSoundForwardPullSocket>;
template class TDiverterSocket<CSoundForwardPushSocket>;
template class TDiverterSocket<CSoundForwardPumpSocket>;

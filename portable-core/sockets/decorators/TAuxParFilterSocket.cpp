#include "portable-core/sockets/decorators/TAuxParFilterSocket.h"

template class TAuxParFilterSocket<CDataForwardPushSocket>;
template class TAuxParFilterSocket<CSoundForwardPushSocket>;

#include "portable-core/sockets/decorators/TForcedFrameCountSocket.h"

template class TForcedFrameCountSocket<CDataForwardPullSocket>;
template class TForcedFrameCountSocket<CSoundForwardPullSocket>;

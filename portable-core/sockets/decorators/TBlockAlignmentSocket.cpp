#include "portable-core/sockets/decorators/TBlockAlignmentSocket.h"

template class TBlockAlignmentSocket<CDataForwardPullSocket>;
template class TBlockAlignmentSocket<CSoundForwardPullSocket>;

#include "portable-core/sockets/decorators/TAmplitudeMeasuringSocket.h"

template class TAmplitudeMeasuringSocket<CSoundForwardPullSocket>;
template class TAmplitudeMeasuringSocket<CSoundForwardPushSocket>;

#include "portable-core/sockets/decorators/TInputSequentializerSocket.h"

template class TInputSequentializerSocket<CDataForwardPullSocket>;
template class TInputSequentializerSocket<CSoundForwardPullSocket>;

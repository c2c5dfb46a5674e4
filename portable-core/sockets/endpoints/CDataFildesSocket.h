#pragma once

#include "portable-core/sockets/endpoints/CDataFildesPullSocket.h"
#include "portable-core/sockets/endpoints/CDataFildesPushSocket.h"

// A descriptor as a pull face and a push face; they share its position.
class CDataFildesSocket : public CDataFildesPullSocket, public CDataFildesPushSocket {
public:
    CDataFildesSocket(int descriptor, int frameSize);
    ~CDataFildesSocket() override = default;
};

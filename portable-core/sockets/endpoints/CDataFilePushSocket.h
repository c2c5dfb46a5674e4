#pragma once

#include "portable-core/sockets/endpoints/CDataFildesPushSocket.h"

// A file opened by path for the descriptor socket, closed with the socket.
class CDataFilePushSocket : public CDataFildesPushSocket {
public:
    // A file that cannot be opened leaves the descriptor -1: its transfers
    // then fail at the system call.
    CDataFilePushSocket(const char* path, int frameSize, int openFlags, int mode);
    ~CDataFilePushSocket() override;
};

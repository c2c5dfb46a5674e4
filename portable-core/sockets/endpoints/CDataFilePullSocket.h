#pragma once

#include "portable-core/sockets/endpoints/CDataFildesPullSocket.h"

// A file opened by path for the descriptor socket, closed with the socket.
class CDataFilePullSocket : public CDataFildesPullSocket {
public:
    // A file that cannot be opened leaves the descriptor -1: its transfers
    // then fail at the system call.
    CDataFilePullSocket(const char* path, int frameSize, int openFlags, int mode);
    ~CDataFilePullSocket() override;
};

#pragma once

#include "portable-core/sockets/endpoints/CDataFildesSocket.h"

// A file opened by path for the descriptor socket, closed with the socket.
class CDataFileSocket : public CDataFildesSocket {
public:
    // A file that cannot be opened leaves the descriptor -1: its transfers
    // then fail at the system call.
    CDataFileSocket(const char* path, int frameSize, int openFlags, int mode);
    ~CDataFileSocket() override;
};

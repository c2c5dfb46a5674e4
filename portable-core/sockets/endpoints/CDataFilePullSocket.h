#pragma once

#include "portable-core/sockets/endpoints/CDataFildesPullSocket.h"

// A file opened by path for the descriptor socket, closed with the socket.
class CDataFilePullSocket : public CDataFildesPullSocket {
public:
    // Throws kSocketIOError when the file cannot be opened.
    CDataFilePullSocket(const char* path, int frameSize, int openFlags, int mode);
    ~CDataFilePullSocket() override;
};

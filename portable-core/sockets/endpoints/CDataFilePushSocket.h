#pragma once

#include "portable-core/sockets/endpoints/CDataFildesPushSocket.h"

// A file opened by path for the descriptor socket, closed with the socket.
class CDataFilePushSocket : public CDataFildesPushSocket {
public:
    // Throws kSocketIOError when the file cannot be opened.
    CDataFilePushSocket(const char* path, int frameSize, int openFlags, int mode);
    ~CDataFilePushSocket() override;
};

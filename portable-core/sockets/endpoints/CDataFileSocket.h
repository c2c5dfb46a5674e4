#pragma once

#include "portable-core/sockets/endpoints/CDataFildesSocket.h"

// A file opened by path for the descriptor socket, closed with the socket.
class CDataFileSocket : public CDataFildesSocket {
public:
    // Throws kSocketIOError when the file cannot be opened.
    CDataFileSocket(const char* path, int frameSize, int openFlags, int mode);
    ~CDataFileSocket() override;
};

#pragma once

// The descriptor of the path opened with the flags and mode; throws
// kSocketIOError when it cannot be opened.
int OpenFildesOrThrow(const char* path, int openFlags, int mode);

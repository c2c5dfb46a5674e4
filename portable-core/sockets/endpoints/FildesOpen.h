#pragma once

// The descriptor of the path opened with the flags and mode, unchecked: a
// path that cannot be opened gives -1, on which every transfer then fails.
int OpenFildes(const char* path, int openFlags, int mode);

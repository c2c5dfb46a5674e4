#pragma once

#include <cstddef>
#include <cstdint>

// Runs every static reader of the MP4 atom classes over one buffer of atom
// bytes whose size field is set to the buffer's length, and the in-place
// writers (dry run and real) over copies of it, with a room taken from its
// last bytes. Checks what must hold whatever the bytes: readers keep inside
// the size field, a refused write changes nothing, a real write stays inside
// its room and reads back as written. Shared by the atom fuzzer and the
// guarded-input tests; each broken check is reported through `fail`.
class CTestMP4AtomExercise {
public:
    using FailFunction = void (*)(const char* what);

    // The buffer needs at least 8 bytes (a header); shorter ones are left
    // alone. Its first four bytes are overwritten with its length.
    static void Run(uint8_t* atom, size_t size, FailFunction fail);
};

// Feeds arbitrary atom bytes, their size field set to the input's length, to
// every static reader of the MP4 atom classes and to the in-place writers (dry
// run and real, with rooms taken from the input). Readers must keep inside the
// size field, refused writes must change nothing, real ones must stay inside
// their room and read back as written.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/containers/CTestMP4AtomExercise.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "mp4_atoms_fuzzer: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // A copy of exactly the input's length, so that any access past it is caught.
    std::vector<uint8_t> atom(data, data + size);
    CTestMP4AtomExercise::Run(atom.data(), atom.size(), &Fail);
    return 0;
}

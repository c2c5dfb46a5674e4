// A shared library for the frame-library loading tests: it exports one
// function, which answers a fixed value.
extern "C" __attribute__((visibility("default"))) int PontaroFrameLibraryTestFunction()
{
    return 74;
}

#pragma once

// Test controls of the interop singletons.
class InteropTesting {
public:
    // The next construction of the statics (or of the hub) fails with
    // 0x80004005 before it does anything.
    static void FailNextStaticsConstruction();
    static void FailNextHubConstruction();
};

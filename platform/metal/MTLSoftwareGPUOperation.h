#pragma once

// The software device's operations that a test can make fail.
enum class MTLSoftwareGPUOperation : int {
    CopyToRAM = 0,
    CopyFromRAM = 1,
    ConvertHDRToSDR = 2,
    // newCommandQueue answers null.
    NewCommandQueue = 3,
    // Render and compute pipeline compiles fail with an error.
    CompilePipeline = 4,
};

constexpr int kMTLSoftwareGPUOperationCount = 5;

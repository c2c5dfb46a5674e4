#pragma once

// The software device's operations that a test can make fail.
enum class MTLSoftwareGPUOperation : int {
    CopyToRAM = 0,
    CopyFromRAM = 1,
    ConvertHDRToSDR = 2,
};

constexpr int kMTLSoftwareGPUOperationCount = 3;

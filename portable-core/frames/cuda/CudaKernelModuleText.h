#pragma once

// The PTX text of the "BGRAToNV12" kernel module, in pieces to be joined,
// the last entry null.
extern const char* const kCudaKernelModuleText[3];

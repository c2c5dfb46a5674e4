#pragma once

#include "portable-core/frames/core/AFResult.h"

// "NAME (description)" for the CUDA driver's 45 result codes; null for every
// other code.
const char* CudaResultName(unsigned int code);

// CudaResultName, or "<unknown>" for a code without a name; for log lines.
const char* CudaResultNameText(unsigned int code);

// 0 stays 0; every other driver code travels as 0x8BF40000 | code.
AFResult CudaResultToAFResult(unsigned int code);

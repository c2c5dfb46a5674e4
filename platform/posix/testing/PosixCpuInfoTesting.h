#pragma once

#include "platform/posix/PosixCpuInfoSource.h"

// Makes PosixGetCpuInfoSource() answer with the given source (not owned; it
// must outlive its use); nullptr puts the machine's own source back.
void PosixSetCpuInfoSourceForTesting(const PosixCpuInfoSource* source);

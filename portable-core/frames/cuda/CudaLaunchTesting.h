#pragma once

// Test seam: how many 5 ms polls CCudaModule::Launch2DKernel waits for a
// kernel before it reports a time-out (0 restores the 10 s default).
void SetCudaLaunchPollLimitForTesting(int polls);

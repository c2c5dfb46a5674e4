#pragma once

// While set, PosixGetCurrentThreadStack() reports that the stack range is
// unknown, as on systems that do not give it; for testing the fallback.
void PosixSetThreadStackUnknownForTesting(bool unknown);

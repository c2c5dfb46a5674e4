#pragma once

// Whether an address lies on the calling thread's stack: 1 when it does, 0
// when it certainly does not, -1 when it cannot tell. Counted objects use it
// to recognise objects built on the stack.
int IsOnCurrentThreadStack(const void* address);

#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sockets/core/CAbstractControlAgent.h"
#include "portable-core/time/LXTimeStamp.h"

// The longest wait that means "no bound".
constexpr Int64 kWaitUnbounded = 0x3FFFFFFFFFFFFFFF;

// Waits until the due wall-clock time, never longer than longest nanoseconds
// (kWaitUnbounded or more: no bound). With an agent the agent waits. True when
// a wait happened: a due time in the past returns false at once, and so does
// no deadline with no bound.
bool WaitForDeadline(const LXTimeStamp& due, const CCountedPtr<CAbstractControlAgent>& agent,
                     const Int64& longest);

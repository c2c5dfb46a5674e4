/*
 * Flushes the pool before the base class's destructor runs.
 */
#include "portable-core/frames/core/CRemoteVideoFrameStore.h"

CRemoteVideoFrameStore::~CRemoteVideoFrameStore()
{
    Flush();
}

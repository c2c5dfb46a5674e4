/*
 * Wraps a store as a list node and drops its successor on destruction.
 */
#include "portable-core/frames/conversion/CAbstractConversionFrameStore.h"

CAbstractConversionFrameStore::CAbstractConversionFrameStore(const CAbstractFrameStorePtr& store) : mStore(store) {}

CAbstractConversionFrameStore::~CAbstractConversionFrameStore()
{
    mNext.Replace(nullptr);
}

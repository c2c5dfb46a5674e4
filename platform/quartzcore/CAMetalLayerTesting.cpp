/*
 * Reads and sets the layer's internal state for tests, each accessor holding the layer's own mutex
 * for its single read or write, so no other holder of that lock interleaves with it.
 */
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"

#include "platform/quartzcore/CAMetalLayer.h"

void CAMetalLayerTesting::SetDrawablesAvailable(CAMetalLayer& layer, bool available)
{
    std::lock_guard<std::mutex> lock(layer.mMutex);
    layer.mDrawablesAvailable = available;
}

std::shared_ptr<MTLTexture> CAMetalLayerTesting::GetPresentedTexture(const CAMetalLayer& layer)
{
    std::lock_guard<std::mutex> lock(layer.mMutex);
    return layer.mPresented;
}

uint64_t CAMetalLayerTesting::GetPresentCount(const CAMetalLayer& layer)
{
    std::lock_guard<std::mutex> lock(layer.mMutex);
    return layer.mPresentCount;
}

#pragma once

#include <memory>

class MTLHeap;

// One caller's copy resources on a GPU object: the device heap its staging
// memory comes from.
struct KTAVGPUMetalCopyBufferResources {
    std::shared_ptr<MTLHeap> stagingHeap;
};

#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <functional>
#include <memory>

class KTAVGPUInterface;

// The step the GPU units here share to move onto their pipeline's GPU.
class KTAVPipelineGPUFollower {
public:
    // Asks the manager for the GPU of the unit's pipeline. A unit outside a
    // pipeline, or in one without GPU, keeps what it has (OkNoDataChanged);
    // one already on that GPU (`current`, read under `mutex`) keeps it too.
    // Otherwise the pipeline GPU's ID goes to `setGPU`, which takes the mutex.
    static KTAVResult Update(const KTAVUnitPtr& unit, CNoxThreadMutex& mutex,
                             const std::shared_ptr<KTAVGPUInterface>& current,
                             const std::function<KTAVResult(int64_t)>& setGPU);

    // The first step of a unit's SetGPU: looks up the GPU of `gpuID` and puts
    // it in `next` when it is not `current`. Answers the GPU manager's
    // failure, ErrNullPointer when it has no such GPU, or success, with
    // `next` empty when the unit is on that GPU already.
    static KTAVResult FindNextGPU(int64_t gpuID, const std::shared_ptr<KTAVGPUInterface>& current,
                                  std::shared_ptr<KTAVGPUInterface>* next);
};

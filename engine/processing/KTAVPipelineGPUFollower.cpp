/*
 * Moves a unit to its pipeline's GPU in two halves: Update finds that GPU and hands its ID to the
 * unit's setter, which uses FindNextGPU to turn the ID into a GPU object or learn that nothing
 * changes. Neither keeps state; the mutex and the current GPU belong to the unit.
 */
#include "engine/processing/KTAVPipelineGPUFollower.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

KTAVResult KTAVPipelineGPUFollower::Update(const KTAVUnitPtr& unit, CNoxThreadMutex& mutex,
                                           const std::shared_ptr<KTAVGPUInterface>& current,
                                           const std::function<KTAVResult(int64_t)>& setGPU)
{
    std::shared_ptr<KTAVGPUInterface> gpu;
    KTAVResult result = KTAVManager::GetInstance()->GetGPUForUnit(unit, &gpu);
    if (!result.Succeeded() || !gpu)
        return KTAVResult::OkNoDataChanged;
    {
        // Held for the comparison only and released before setGPU, which locks the same mutex.
        CNoxThreadMutexLocker locker(mutex);
        if (current && current->GetID() == gpu->GetID())
            return result;
    }
    return setGPU(gpu->GetID());
}

// Takes no lock itself, so the caller holds the mutex that guards `current`.
KTAVResult KTAVPipelineGPUFollower::FindNextGPU(int64_t gpuID, const std::shared_ptr<KTAVGPUInterface>& current,
                                                std::shared_ptr<KTAVGPUInterface>* next)
{
    std::shared_ptr<KTAVGPUInterface> gpu;
    next->reset();
    KTAVResult result = KTAVGPUManager::GetInstance()->GetGPU(gpuID, &gpu);
    if (!result.Succeeded())
        return result;
    if (!gpu)
        return KTAVResult::ErrNullPointer;
    if (!current || current->GetID() != gpu->GetID())
        *next = std::move(gpu);
    return result;
}

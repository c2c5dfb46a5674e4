#pragma once

#include "engine/core/KTAVResult.h"

#include <cstdint>
#include <memory>

class KTAVGPUInterface;

// What the engine manager sees of a pipeline (which lives above it): the
// unit that ends an owner chain, its pipeline type (1 preview, 2 playback)
// and the GPU it works on.
class KTAVPipelineInterface {
public:
    virtual ~KTAVPipelineInterface() = default;

    virtual int32_t GetPipelineType() const = 0;
    // ErrNullPointer without an out pointer or without GPU.
    virtual KTAVResult GetGPU(std::shared_ptr<KTAVGPUInterface>* gpu) const = 0;
    // ErrNullPointer for an empty pointer.
    virtual KTAVResult SetGPU(const std::shared_ptr<KTAVGPUInterface>& gpu) = 0;
};

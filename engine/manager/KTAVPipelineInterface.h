#pragma once

#include <cstdint>

// What the engine manager sees of a pipeline (which lives above it): the
// unit that ends an owner chain and its pipeline type (1 preview, 2 playback).
class KTAVPipelineInterface {
public:
    virtual ~KTAVPipelineInterface() = default;

    virtual int32_t GetPipelineType() const = 0;
};

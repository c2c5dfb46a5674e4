#pragma once

#include "platform/metal/MTLTypes.h"

// How a sampler filters and addresses.
struct MTLSamplerDescriptor {
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    bool normalizedCoordinates = true;
};

// A sampler made from a descriptor; it only keeps what it was made with.
class MTLSamplerState {
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor) : mDescriptor(descriptor) {}

    const MTLSamplerDescriptor& GetDescriptor() const { return mDescriptor; }

private:
    MTLSamplerDescriptor mDescriptor;
};

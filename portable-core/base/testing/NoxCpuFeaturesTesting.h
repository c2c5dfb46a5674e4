#pragma once

#include <cstdint>

// Runs detection again from the current CPU information source (see
// platform/posix/testing/PosixCpuInfoTesting.h).
void NoxRedetectCpuFeaturesForTesting();

// Replaces the feature word for its lifetime, so that kernel tests can run
// the scalar and the lower SIMD paths on any machine. Not for use while other
// threads dispatch kernels.
class CNoxCpuFeatureOverride {
public:
    explicit CNoxCpuFeatureOverride(uint32_t featureFlags);
    ~CNoxCpuFeatureOverride();
    CNoxCpuFeatureOverride(const CNoxCpuFeatureOverride&) = delete;
    CNoxCpuFeatureOverride& operator=(const CNoxCpuFeatureOverride&) = delete;

private:
    uint32_t mSavedFlags;
};

#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"

#include <cstdint>
#include <functional>
#include <memory>

// One way of scaling and converting video pictures. The strategies belong
// to the processing units, which install their factory at start-up so that
// the buffers can ask for one without reaching up.
class KTAVVideoScalerStrategy {
public:
    using Factory = std::function<std::shared_ptr<KTAVVideoScalerStrategy>(int32_t algorithm)>;

    virtual ~KTAVVideoScalerStrategy() = default;

    // Writes source's picture into destination's storage, scaled to the
    // destination format's width and height and converted to its FourCC;
    // quality 0 to 2. ErrNullPointer without destination, ErrNotInitialized
    // when a video format is missing.
    virtual KTAVResult Scale(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination,
                             int32_t quality) = 0;

    // The strategy of an algorithm (0 the image scaler, 1 the SR scaler, 2
    // the frame-library scaler); none while no factory is installed or the
    // factory has none.
    static std::shared_ptr<KTAVVideoScalerStrategy> Create(int32_t algorithm);
    // Installs the factory (empty removes it); answers the one before.
    static Factory InstallFactory(Factory factory);
};

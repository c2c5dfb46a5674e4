#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVVideoScalerAlgorithm.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <functional>
#include <memory>

// One way of scaling and converting video pictures. The strategies belong
// to the processing units, which install their factory at start-up so that
// the buffers can ask for one without reaching up.
class KTAVVideoScalerStrategy {
public:
    using Factory = std::function<std::shared_ptr<KTAVVideoScalerStrategy>(int32_t algorithm)>;

    explicit KTAVVideoScalerStrategy(int32_t algorithm = KTAVVideoScalerAlgorithmUnknown);
    // Virtual: a strategy deleted through this base would otherwise be
    // undefined behaviour, its concrete part (a transform handle, a
    // conversion) never destroyed.
    virtual ~KTAVVideoScalerStrategy() = default;

    KTAVVideoScalerStrategy(const KTAVVideoScalerStrategy&) = delete;
    KTAVVideoScalerStrategy& operator=(const KTAVVideoScalerStrategy&) = delete;

    // The algorithm number of the concrete strategy.
    int32_t GetAlgorithm() const { return mAlgorithm; }

    // Whether the output takes the destination's FourCC, whether the size
    // changes, whether interlaced pictures are accepted; the base says no.
    virtual bool SupportsColorConversion() const { return false; }
    virtual bool SupportsScaling() const { return false; }
    virtual bool SupportsInterlaced() const { return false; }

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

protected:
    // Guards what a strategy keeps between pictures.
    CNoxThreadMutex mStrategyMutex{true};

private:
    const int32_t mAlgorithm;
};

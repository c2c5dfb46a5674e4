#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class KTAVVideoBuffer;
class KTAVVideoScalerStrategy;

// The video scaler (filter type 2): brings RAM pictures to the destination
// size and, when its strategy converts colour, to the destination FourCC.
// Single fields are first woven into frames. One Threaded input pin and one
// Passthrough output pin, each holding at most 2 pictures.
class KTAVVideoScaler : public KTAVFilter {
public:
    explicit KTAVVideoScaler(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVVideoScaler() override;

    // The filter's pins with their limits, the strategy of the algorithm,
    // then Paused.
    KTAVResult Init() override;
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    // Brings algorithm, destination FourCC and strategy in line with a
    // source: Ok when something changed, OkNoDataChanged when not,
    // ErrNullPointer when no strategy can be made.
    KTAVResult UpdateStrategy(KTAVFourCC sourceFourCC, bool interlaced);

    void SetAlgorithm(int64_t algorithm);
    int64_t GetAlgorithm() const;
    std::string GetAlgorithmName() const;
    void SetQuality(int64_t quality);
    int64_t GetQuality() const;
    // Four characters, first in the lowest byte; any other length stores 0.
    void SetDestinationFourCC(const std::string& fourCC);
    std::string GetDestinationFourCC() const;
    void SetDestinationSize(const KTCSizeInteger& size);
    KTCSizeInteger GetDestinationSize() const;
    void SetCacheInterleavedBuffer(bool cache);
    bool GetCacheInterleavedBuffer() const;

    // A progressive copy of an interlaced format; single-field heights
    // (720x288, 720x240, 1920x540) doubled.
    static KTAVVideoFormat MakeProgressiveFormat(const KTAVVideoFormat& format);

    static const KVCMap* GetPropertyList();

private:
    struct FieldInfo {
        bool singleField = false;
        bool interlaced = false;
        bool topMarker = false;
    };
    static KTAVResult GetFieldInfo(const KTAVMediaBufferPtr& buffer, FieldInfo* info);
    // Weaves a single field into the interleave buffer; may replace buffer
    // with the picture to scale. OkButIncomplete after an odd-lines field.
    KTAVResult InterleaveFields(KTAVMediaBufferPtr* buffer);

    std::atomic<int32_t> mAlgorithm{1};
    std::atomic<int32_t> mQuality{0};
    std::atomic<uint32_t> mDestinationFourCC{KTAVMakeFourCC("BGRA")};
    std::atomic<uint64_t> mDestinationSize{KTAVVideoFormat::MakeSize(1920, 1080)};
    std::shared_ptr<KTAVVideoScalerStrategy> mStrategy;
    // Guards the strategy, the algorithm corrections and each Scale.
    mutable CNoxThreadMutex mMutex{true};
    // The weave state, touched only on the input pin's worker.
    int64_t mFieldCounter = 0;
    std::shared_ptr<KTAVVideoBuffer> mInterleaveBuffer;
    std::shared_ptr<KTAVVideoBuffer> mCachedInterleaveBuffer;
    std::atomic<bool> mCacheInterleavedBuffer{false};
};

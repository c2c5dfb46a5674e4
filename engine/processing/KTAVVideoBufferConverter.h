#pragma once

#include "engine/buffers/KTAVToneMappingParameters.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The video buffer converter's own colour properties.
static const std::string kKTAVPropVideoColorPrimaries = "Video: Color Primaries";
static const std::string kKTAVPropVideoBrightness = "Video: Brightness";
static const std::string kKTAVPropVideoSaturation = "Video: Saturation";

class KTAVGPUInterface;
class KTAVVideoBuffer;

// The video buffer converter (filter type 3): moves each picture to where
// its receiver needs it, never changing its pixel format, size or stamps.
// With "Output GPU Buffers" false and no HDR-to-SDR, pictures leave in RAM
// (GPU pictures downloaded by their own GPU); otherwise they leave on the
// converter's GPU (the pipeline's until "GPU ID" is written): uploaded from
// RAM, downloaded first from another GPU, and tone-mapped to SDR when
// "HDR to SDR (Enable)" is on. One Threaded input pin holding up to 5
// pictures, one Passthrough output pin.
class KTAVVideoBufferConverter : public KTAVFilter {
public:
    explicit KTAVVideoBufferConverter(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVVideoBufferConverter() override;

    void Deinit() override;
    // The pins, the input limit of 5, the pipeline's GPU, then Paused.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    // Takes the GPU of that id with a new copy-resource handle; nothing
    // changes for the GPU in use or an id the GPU manager does not have.
    KTAVResult SetGPU(int64_t gpuID);
    // Follows the GPU of the pipeline that holds the converter;
    // OkNoDataChanged when there is no such GPU.
    KTAVResult UpdateGPUFromPipeline();
    // Gives a handle back to its GPU object (when there is one) and sets the
    // variable to -1; a negative handle is left alone.
    static void ReleaseCopyResources(const std::shared_ptr<KTAVGPUInterface>& gpu, int64_t* handle);

    std::string GetGPUName() const;
    void SetGPUID(int64_t gpuID);
    int64_t GetGPUID() const;
    void SetOutputGPUBuffers(bool output);
    bool GetOutputGPUBuffers() const;
    void SetVideoColorPrimaries(int64_t colorValue);
    int64_t GetVideoColorPrimaries() const;
    void SetVideoBrightness(double brightness);
    double GetVideoBrightness() const;
    void SetVideoSaturation(double saturation);
    double GetVideoSaturation() const;
    void SetConvertHDRToSDR(bool convert);
    bool GetConvertHDRToSDR() const;
    void SetHDRToSDRSourceGamma(int64_t code);
    int64_t GetHDRToSDRSourceGamma() const;
    void SetHDRToSDRAlgorithm(int64_t code);
    int64_t GetHDRToSDRAlgorithm() const;
    void SetHDRToSDRDisplayGamma(int64_t code);
    int64_t GetHDRToSDRDisplayGamma() const;
    void SetToneMappingLuminanceRatio(double ratio);
    double GetToneMappingLuminanceRatio() const;
    void SetToneMappingExposure(double exposure);
    double GetToneMappingExposure() const;

    static const KVCMap* GetPropertyList();

private:
    // The frame in RAM, or downloaded by its own GPU.
    KTAVResult ConvertToRAM(const std::shared_ptr<KTAVVideoBuffer>& frame, KTAVMediaBufferPtr* output);
    // The frame on mGPU, tone-mapped when asked.
    KTAVResult ConvertToGPU(const std::shared_ptr<KTAVVideoBuffer>& frame, KTAVMediaBufferPtr* output);

    // Guards the GPU objects, the handles, the colour and tone-mapping
    // values, and the conversions that use them.
    mutable CNoxThreadMutex mMutex{true};
    std::shared_ptr<KTAVGPUInterface> mGPU;
    std::shared_ptr<KTAVGPUInterface> mSourceGPU;
    std::atomic<int64_t> mConfiguredGPUID{-1};
    int64_t mCopyResourcesHandle = -1;
    int64_t mSourceCopyResourcesHandle = -1;
    int64_t mToneMappingResourcesHandle = -1;
    std::atomic<bool> mOutputGPUBuffers{true};
    double mVideoBrightness = 1.0;
    double mVideoSaturation = 1.0;
    int32_t mVideoColorPrimaries = 0;
    std::atomic<bool> mConvertHDRToSDR{false};
    KTAVToneMappingParameters mToneMapping;
};

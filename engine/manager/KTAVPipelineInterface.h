#pragma once

#include "engine/core/KTAVResult.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cstdint>
#include <memory>
#include <string>

class KTAVEngineSettings;
class KTAVGPUInterface;
class KTAVSink;
class KTAVSource;
class KTAVSourceDescriptor;
struct KTAVPipelinePreviewParams;

// What the engine manager sees of a pipeline (which lives above it): the
// unit that ends an owner chain, its pipeline type (1 preview, 2 playback),
// the GPU it works on, its start and settings, its sources and its two
// output sinks (the NDI sink, type 8, and the second output sink, type 9).
class KTAVPipelineInterface {
public:
    virtual ~KTAVPipelineInterface() = default;

    virtual int32_t GetPipelineType() const = 0;
    // ErrNullPointer without an out pointer or without GPU.
    virtual KTAVResult GetGPU(std::shared_ptr<KTAVGPUInterface>* gpu) const = 0;
    // ErrNullPointer for an empty pointer.
    virtual KTAVResult SetGPU(const std::shared_ptr<KTAVGPUInterface>& gpu) = 0;

    // Processor, units and processor threads; Paused, then Running unless
    // stayPaused. A failure leaves the pipeline deinitialised.
    virtual KTAVResult InitPipeline(bool stayPaused) = 0;
    // Applies the settings on the calling thread and keeps them.
    virtual void ApplyConfiguration(const KTAVEngineSettings& settings) = 0;
    // Posts the application of the settings to the pipeline's configuration
    // queue and returns at once.
    virtual void UpdateConfigurationDispatched(KTAVEngineSettings settings) = 0;
    virtual KTAVResult SelectDefaultAudio() = 0;
    // The largest source size and the highest source rate; 0 x 0 and 0
    // without processor.
    virtual KTCSizeInteger GetMaxSourceResolution() const = 0;
    virtual double GetMaxSourceFramerate() const = 0;

    virtual std::shared_ptr<KTAVSource> AddSource(const KTAVSourceDescriptor& descriptor) = 0;
    virtual void RemoveSource(const KTAVSourceDescriptor& descriptor) = 0;
    virtual void DeinitSource(const KTAVSourceDescriptor& descriptor) = 0;

    virtual KTAVResult AddNDISink() = 0;
    virtual KTAVResult RemoveNDISink() = 0;
    virtual bool HasNDISink() = 0;
    virtual KTAVResult AddCorvaneSink() = 0;
    virtual KTAVResult RemoveCorvaneSink() = 0;
    virtual bool HasCorvaneSink() = 0;
    virtual KTAVResult SetCorvaneBitmapPaths(const std::string& noSignalPath, const std::string& noSourcePath) = 0;
    // The NDI sink (false) or the type-9 sink (true), detached from the
    // processor and the manager but not deinitialised; empty when none.
    virtual std::shared_ptr<KTAVSink> RemoveOutputSink(bool corvane) = 0;
    virtual KTAVResult AttachOutputSink(const std::shared_ptr<KTAVSink>& sink) = 0;

    // A preview pipeline writes the record it was built from and answers
    // true; any other pipeline answers false.
    virtual bool GetPreviewParameters(KTAVPipelinePreviewParams* /*parameters*/) const { return false; }
    // The preview pipeline's live-commentary source; ErrNotImplemented for
    // other pipelines.
    virtual KTAVResult AddExtraSource() { return KTAVResult::ErrNotImplemented; }
    virtual KTAVResult RemoveExtraSource() { return KTAVResult::ErrNotImplemented; }
    // The pipeline's next picture saved as a PNG file at path, scaled to
    // width; the second then looks up the pipeline's main source again.
    virtual KTAVResult RequestSnapshot(const std::string& /*path*/, int32_t /*width*/)
    {
        return KTAVResult::ErrNotImplemented;
    }
    virtual KTAVResult RequestSnapshotAndReloadSource(const std::string& /*path*/, int32_t /*data*/,
                                                      int32_t /*width*/)
    {
        return KTAVResult::ErrNotImplemented;
    }
};

#pragma once

#include <cstdint>
#include <memory>

#include "platform/metal/MTLPixelFormat.h"
#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/frames/metal/TAOEncap.h"

class MTLLibrary;
class CMetalCommandQueue;
class CMetalComputePipeline;
class CMetalRenderPipeline;
class CMetalSamplerModule;
class CMetalTargetRenderer;

// The Metal frame device of one GPU: the Metal device of a CoreVideo
// adapter, the bundle's shader library, the Metal frames it makes, and the
// per-device modules the conversions share (command queue, render and
// compute pipelines, samplers, target renderers), each built once under the
// device mutex and found again by its parameters.
class CMetalFrameDevice : public CAbstractFrameDevice {
public:
    // Module kinds, in the high half of a module key.
    static constexpr uint64_t kModuleCommandQueue = 1;
    static constexpr uint64_t kModuleRenderPipeline = 2;
    static constexpr uint64_t kModuleComputePipeline = 3;
    static constexpr uint64_t kModuleSampler = 4;
    static constexpr uint64_t kModuleTargetRenderer = 5;

    static uint64_t MakeModuleKey(uint64_t kind, uint32_t value) { return (kind << 32) | value; }

    // Throws 0x8000FFFF (after a log line) when the adapter has no Metal
    // device (the multiplex adapter never has one), 0x80004005 when the
    // bundle has no shader library.
    CMetalFrameDevice(const CMetalLibraryPtr& library, const CCoreVideoAdapterIDPtr& adapter);
    ~CMetalFrameDevice() override;

    CAbstractFrameType GetType() override;
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override;
    // A Metal frame for the frame description, null with a warning line on failure.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    // Types Any and Metal, subtypes Any, Default, MetalIOSurface and
    // MetalShared, on no adapter or the same concrete CoreVideo adapter.
    bool IsSpecCompatible(const CAbstractFrameSpec& spec) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;
    CAbstractFrameDeviceModulePtr AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                         unsigned flags) override;

    // Module getters; null when the module cannot be built. A null queue
    // name stands for "<CmdQ>"; a null kernel or sampler name throws
    // 0x80004005. Target renderers are handed out to one holder at a time.
    CCountedPtr<CMetalCommandQueue> GetCommandQueue(const char* name, uint32_t value, unsigned flags);
    CCountedPtr<CMetalRenderPipeline> GetRenderPipeline(const char* vertexName, const char* fragmentName,
                                                        MTLPixelFormat colorFormat, unsigned flags);
    CCountedPtr<CMetalComputePipeline> GetComputePipeline(const char* name, unsigned flags);
    CCountedPtr<CMetalSamplerModule> GetSamplerModule(const char* name, unsigned flags);
    CCountedPtr<CMetalTargetRenderer> GetTargetRenderer(unsigned flags);

    // Read directly by the Metal conversion code.
    CCoreVideoAdapterIDPtr adapterID;
    CMetalLibraryPtr library;
    MTLDeviceEncap device;
    TAOEncap<std::shared_ptr<MTLLibrary>> shaderLibrary;

protected:
    // The compatibility rule with the subtypes a device accepts.
    bool IsSpecCompatibleWith(const CAbstractFrameSpec& spec, bool acceptCoreVideo);

private:
    CAbstractFrameDeviceModulePtr FindModule(const char* name, uint64_t key, unsigned flags);
};

using CMetalFrameDevicePtr = CCountedPtr<CMetalFrameDevice>;

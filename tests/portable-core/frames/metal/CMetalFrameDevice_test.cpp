/*
 * Exercises a Metal frame device from construction through spec checks to the modules it hands
 * out. Each test first opens a ScopedMetalEnvironment, which sets up the GPUs and shader functions
 * that the library and device then find; as the first local it is also destroyed last.
 * Construction failures are caught as result codes and matched with the lines a capturing logger
 * collected. The module tests ask the device repeatedly for the same thing and compare raw
 * pointers, which tells a module found again from a second one.
 */
#include "portable-core/frames/metal/CMetalFrameDevice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "platform/metal/MTLSamplerState.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalComputePipeline.h"
#include "portable-core/frames/metal/CMetalRenderPipeline.h"
#include "portable-core/frames/metal/CMetalSamplerModule.h"
#include "portable-core/frames/metal/CMetalTargetRenderer.h"
#include "portable-core/frames/metal/MetalArrayPrinting.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

// Compared whole, parameter types included, with the origin of the logged line.
const char kOrigin[] = "CMetalFrameDevice::CMetalFrameDevice(const CMetalLibraryPtr &, const CCoreVideoAdapterIDPtr &)";
const char kFragment[] = "UMVBlit_Base_1_float_read_false";
const char kKernel[] = "UMVConvert_Base_1_float_float_read_false";

TEST(CMetalFrameDevice, AnAdapterWithoutMetalDeviceThrowsUnexpected)
{
    const ScopedMetalEnvironment environment;
    // Neither the multiplex ID nor 0x9999 belongs to a GPU of the environment, so both must end in
    // the same failure. Logger and library are made anew in each pass, which keeps the expected
    // count of one line valid for the second ID.
    for (const uint64_t registryID : {uint64_t{CCoreVideoAdapterID::kMultiplexRegistryID}, uint64_t{0x9999}}) {
        const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger());
        const CMetalLibraryPtr library(new CMetalLibrary(CRelayLoggerPtr(logger)));
        const CCoreVideoAdapterIDPtr adapter = MakeAdapter(registryID);
        // The cast turns E_UNEXPECTED, 0x8000FFFF, into the negative result code -2147418113.
        EXPECT_EQ(ThrownCode([&] { CMetalFrameDevicePtr device(new CMetalFrameDevice(library, adapter)); }),
                  static_cast<int32_t>(0x8000FFFF));
        const auto lines = logger->GetLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 5);
        EXPECT_EQ(lines[0].origin, kOrigin);
        // rfind with position 0 tests for a prefix; the adapter's address follows and differs from
        // run to run.
        EXPECT_EQ(lines[0].text.rfind("Cannot find Metal device for adapterID CCoreVideoAdapterIDPtr @ 0x", 0), 0u)
            << lines[0].text;
    }
}

TEST(CMetalFrameDevice, ABundleWithoutShaderLibraryThrowsGenericFailure)
{
    // With nullopt in place of a manifest there is no default shader library. The GPU itself still
    // exists, so construction gets past the adapter lookup and fails at the library load.
    const ScopedMetalEnvironment environment(std::nullopt);
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger());
    const CMetalLibraryPtr library(new CMetalLibrary(CRelayLoggerPtr(logger)));
    EXPECT_EQ(ThrownCode([&] { CMetalFrameDevicePtr device(new CMetalFrameDevice(library, MakeAdapter(kGPU1))); }),
              static_cast<int32_t>(0x80004005));
    // Counts this exact text at level 5 and, unlike the previous test, does not limit what else
    // may be logged.
    EXPECT_EQ(logger->CountLines(5, "Cannot load Metal library, error 6 : The default library was not found."), 1u);
}

TEST(CMetalFrameDevice, IsSpecCompatibleWithPlainMetalSpecsOfItsGPU)
{
    const ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice(kGPU1);
    EXPECT_EQ(device->GetType(), kFrameTypeMetal);
    // The device must return the very adapter object it stores, not an equal one.
    EXPECT_EQ(device->GetAdapterID().get(), device->adapterID.get());
    // Comes from its own MakeAdapter call rather than from the device, so the rows using it rely
    // on equal GPU identity.
    const CCountedPtr<CAbstractAdapterID> same(MakeAdapter(kGPU1));
    const CCountedPtr<CAbstractAdapterID> other(MakeAdapter(kGPU2));
    const CCountedPtr<CAbstractAdapterID> multiplex(MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID));
    const CCountedPtr<CAbstractAdapterID> memory(new CMemoryBufferAdapterID(nullptr));
    struct Case {
        CAbstractFrameType type;
        CAbstractFrameSubtype subtype;
        CCountedPtr<CAbstractAdapterID> adapter;
        bool compatible;
    };
    // A null adapter leaves the GPU open. The last three rows differ from the first in the adapter
    // alone, so another GPU, the multiplex ID or a memory adapter is by itself enough to refuse a
    // spec. The Core Video rows keep the adapter null, so there the type or subtype decides.
    const Case cases[] = {
        {kFrameTypeMetal, kFrameSubtypeDefault, nullptr, true},
        {kFrameTypeAny, kFrameSubtypeAny, nullptr, true},
        {kFrameTypeMetal, kFrameSubtypeMetalIOSurface, same, true},
        {kFrameTypeMetal, kFrameSubtypeMetalShared, same, true},
        {kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, nullptr, false},
        {kFrameTypeMetal, kFrameSubtypeCVIOSurface, nullptr, false},
        {kFrameTypeCoreVideo, kFrameSubtypeDefault, nullptr, false},
        {kFrameTypeMetal, kFrameSubtypeDefault, other, false},
        {kFrameTypeMetal, kFrameSubtypeDefault, multiplex, false},
        {kFrameTypeMetal, kFrameSubtypeDefault, memory, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device->IsSpecCompatible(CAbstractFrameSpec(c.type, c.adapter, kFrameMapModeAny, c.subtype)),
                  c.compatible)
            << "type " << c.type << " subtype " << c.subtype;
}

TEST(CMetalFrameDevice, BuildsEachModuleOnceAndFindsItAgain)
{
    const ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    const auto bgra = device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0);
    ASSERT_TRUE(bgra);
    EXPECT_EQ(bgra.get(), device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0).get());
    EXPECT_STREQ(bgra->GetPars()->GetName().GetText(), "UMVBlit_Vertex|UMVBlit_Base_1_float_read_false");
    // The upper half of the key is 2 for render pipelines and the lower half is the pixel format,
    // 80 for BGRA8Unorm, which gives 8589934672.
    EXPECT_EQ(bgra->GetPars()->GetKey(), (uint64_t{2} << 32) | 80u);
    EXPECT_EQ(bgra->pipelineState.get()->label(), "UMVBlit_Vertex|UMVBlit_Base_1_float_read_false");
    // Both function names are unchanged, so the format in the key is what keeps this pipeline
    // apart from the BGRA one.
    const auto rgba = device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatRGBA8Unorm, 0);
    ASSERT_TRUE(rgba);
    EXPECT_NE(rgba.get(), bgra.get());

    // A null name is valid for queues and becomes "<CmdQ>"; compute pipelines and samplers throw
    // on null instead.
    const auto queue = device->GetCommandQueue(nullptr, 0, 0);
    ASSERT_TRUE(queue);
    EXPECT_STREQ(queue->GetPars()->GetName().GetText(), "<CmdQ>");
    EXPECT_EQ(queue.get(), device->GetCommandQueue(nullptr, 0, 0).get());
    EXPECT_NE(queue.get(), device->GetCommandQueue("other", 0, 0).get());

    const auto compute = device->GetComputePipeline(kKernel, 0);
    ASSERT_TRUE(compute);
    EXPECT_EQ(compute.get(), device->GetComputePipeline(kKernel, 0).get());
    EXPECT_EQ(compute->GetPars()->GetKey(), uint64_t{3} << 32);
    const auto sampler = device->GetSamplerModule("linear", 0);
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->sampler.get()->GetDescriptor().minFilter, MTLSamplerMinMagFilterLinear);
    EXPECT_EQ(sampler.get(), device->GetSamplerModule("linear", 0).get());
}

TEST(CMetalFrameDevice, ModulesThatCannotBeBuiltAreNullAndUnlogged)
{
    // A trailing * matches any ending and a leading ! takes a name out again, so kKernel is
    // missing although UMVConvert_* would cover it.
    const ScopedMetalEnvironment environment(
        std::vector<std::string>{"UMVBlit_Vertex", "UMVBlit_*", "UMVConvert_*", "!" + std::string(kKernel)});
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger());
    const CMetalFrameDevicePtr device = MakeMetalDevice(kGPU1, CRelayLoggerPtr(logger));
    // Missing or wrong-kind functions, unrenderable formats.
    EXPECT_FALSE(device->GetRenderPipeline("Missing_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0));
    // Both functions exist but are swapped, so their kind is the reason for the refusal, not a
    // failed lookup.
    EXPECT_FALSE(device->GetRenderPipeline(kFragment, "UMVBlit_Vertex", MTLPixelFormatBGRA8Unorm, 0));
    EXPECT_FALSE(device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRG422, 0));
    EXPECT_FALSE(device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatGBGR422, 0));
    // The one kernel the manifest leaves out, and a fragment as a kernel.
    EXPECT_FALSE(device->GetComputePipeline(kKernel, 0));
    // A sibling kernel still builds, which shows that the exclusion hits the one name.
    EXPECT_TRUE(device->GetComputePipeline("UMVConvert_Base_12_float_float_read_false", 0));
    EXPECT_FALSE(device->GetComputePipeline(kFragment, 0));
    // A null name is a caller error and throws E_FAIL, whereas an unknown name gives a null
    // module.
    EXPECT_EQ(ThrownCode([&] { device->GetComputePipeline(nullptr, 0); }), static_cast<int32_t>(0x80004005));
    EXPECT_EQ(ThrownCode([&] { device->GetSamplerModule(nullptr, 0); }), static_cast<int32_t>(0x80004005));
    // Injected queue and compile failures: null now, built on the next ask.
    MTLSoftwareGPUTesting::FailOperation(0, MTLSoftwareGPUOperation::NewCommandQueue);
    EXPECT_FALSE(device->GetCommandQueue(nullptr, 0, 0));
    EXPECT_TRUE(device->GetCommandQueue(nullptr, 0, 0));
    // The count of 2 covers the render and the compute attempt below, and the third compile
    // succeeds. Neither pipeline has been built on this device before; one already held would be
    // returned without compiling and leave the injected failure unused.
    MTLSoftwareGPUTesting::FailOperation(0, MTLSoftwareGPUOperation::CompilePipeline, 2);
    EXPECT_FALSE(device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0));
    EXPECT_FALSE(device->GetComputePipeline("UMVConvert_YUYV_1_float_float_read_false", 0));
    EXPECT_TRUE(device->GetRenderPipeline("UMVBlit_Vertex", kFragment, MTLPixelFormatBGRA8Unorm, 0));
    // The device was made with this logger, so an empty list covers the injected failures as well
    // as the refused names and formats.
    EXPECT_TRUE(logger->GetLines().empty());
}

TEST(CMetalFrameDevice, HandsEachTargetRendererToOneHolderAtATime)
{
    const ScopedMetalEnvironment environment;
    const CMetalFrameDevicePtr device = MakeMetalDevice();
    CMetalTargetRendererPtr first = device->GetTargetRenderer(0);
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetPars()->GetName().GetText(), "@RV");
    // Target renderers carry 5 in the upper half of the key, and the 0 passed in leaves the lower
    // half empty.
    EXPECT_EQ(first->GetPars()->GetKey(), uint64_t{5} << 32);
    EXPECT_FALSE(first->vertexBuffer);
    // Asked for with the same key while the first is still held, so the device has to supply
    // another object. The other modules are shared between holders; renderers are not.
    const CMetalTargetRendererPtr second = device->GetTargetRenderer(0);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    // Kept for the address comparison alone and not dereferenced, because the reset gives up this
    // holder's reference.
    CMetalTargetRenderer* const released = first.get();
    first.reset();
    // The second renderer is still held, so the one just released is the one free to be handed
    // out.
    EXPECT_EQ(device->GetTargetRenderer(0).get(), released);
}

}  // namespace

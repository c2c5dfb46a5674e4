// Drives the Metal frame library's conversion nodes (the two CoreVideo
// aliases, the shader blit and the plane blit) with formats, sizes, insets,
// alignments, texture usages and options from the input, on the software
// GPU in strict mode: every texture write and copy is checked against its
// texture. Each run ends in a result code; a stray access aborts.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/metal/MTLBlitCommandEncoder.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLTextureDescriptor.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/frames/metal/MetalTextureDescriptors.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/frames/interop/UInteropHub.h"

namespace {

// The software GPU and the CoreVideo adapter in GetSetup are both given this one ID, so frames
// made for that adapter and the Metal device refer to the same GPU.
constexpr uint64_t kGPU = 0x1000;

// Past the end of the input each read gives 0, so an input of any length, even an empty one,
// describes a full run. What a byte means depends on the reads before it: a read added or removed
// in the middle shifts the meaning of the rest of a saved input.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    // Little-endian, one byte per loop turn: 01 02 00 00 gives 0x0201, or 513.
    uint32_t Long()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// Shared by all inputs of the process, and not changed once GetSetup has filled it.
struct Setup {
    UAbstractHubPtr hub;
    CCoreVideoAdapterIDPtr adapter;
    CMetalCoreVideoAliasingDevicePtr device;
};

Setup& GetSetup()
{
    // Runs on the first call only. The object is never deleted, so its counted references are not
    // released while other statics are being destroyed at exit.
    static Setup* setup = [] {
        auto* made = new Setup;
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/metal-fuzz-bundle-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the variable below points at the folder.
        std::ofstream(folder + "/default.metallib") << "metallib-manifest 1\nUMVBlit_Vertex\nUMVBlit_*\nUMVConvert_*\n";
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.c_str(), 1);
        MTLSoftwareGPUTesting::SetDevices({{"Fuzz GPU", kGPU, false, "", true, true}});
        MTLSoftwareGPUTesting::SetStrictMode(true);
        MTLSoftwareGPUTesting::SetSynchronousQueues(true);
        // Stop here if the nodes are not registered; otherwise inputs could end quietly at the
        // factory search and the fuzzer would test nothing.
        if (!AreMetalConversionNodesRegistered())
            std::abort();
        made->hub = UAbstractHubPtr(UInteropHub::GetInstance(nullptr));
        // Later code uses the device set and the converter without checking them again.
        if (!made->hub || !made->hub->GetDeviceSet() || !made->hub->GetConverter())
            std::abort();
        const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(nullptr));
        made->adapter = CCoreVideoAdapterIDPtr(
            new CCoreVideoAdapterID(kGPUManufacturerIntel, "Fuzz GPU", library, kGPU, nullptr));
        const CCountedPtr<CCoreVideoFrameDevice> coreVideo(new CCoreVideoFrameDevice(made->adapter));
        made->device = CMetalCoreVideoAliasingDevicePtr(
            new CMetalCoreVideoAliasingDevice(CMetalLibraryPtr(new CMetalLibrary(nullptr)), coreVideo, nullptr));
        return made;
    }();
    return *setup;
}

// The formats the Metal textures hold.
constexpr int32_t kFormats[] = {1, 2, 4, 7, 8, 12, 13, 16};

// Sizes run from 0 to 96 by 0 to 60, so empty pictures are included. The optional fields take
// bytes only when their switch bit is set.
CImageTraits ReadTraits(Reader& in)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = kFormats[in.Byte() % std::size(kFormats)];
    traits.mWidth = in.Byte() % 97;
    traits.mHeight = in.Byte() % 61;
    traits.mPixelAspectRatio = 1.0;
    traits.mGeometry.mColorSpec = CColorSpec(in.Byte() & 1 ? in.Long() : CColorSpec::kColorSpecDefault);
    // The forced size is independent of the picture's: a width of 90 may come with an allocation
    // of 10.
    if (in.Byte() & 1)
        traits.mPlaneAllocWidth[0] = in.Byte();
    if (in.Byte() & 1)
        traits.mPlaneAllocHeight[0] = in.Byte();
    traits.mAlignmentBits = in.Byte() & 0x30003;
    if (in.Byte() & 1) {
        // Braces evaluate left to right, so the four bytes are taken in order. Values reach 16 and
        // may exceed a small picture.
        traits.mGeometry.mOverscan = CImageRect{double(in.Byte() % 17), double(in.Byte() % 17), double(in.Byte() % 17),
                                                double(in.Byte() % 17)};
        if (in.Byte() & 1)
            traits.mFlags |= kImageFlagDecoderOverscan;
    }
    traits.mGeometry.mGeometryMode = in.Byte() % 8;
    return traits;
}

// A Metal frame over textures of its own with the usage asked; a plane may
// lack its texture or have one of another size, as a damaged frame would.
CAbstractFramePtr MakeMetalFrame(Reader& in, const CImageTraits& traits)
{
    const CAbstractFrameSpec spec(kFrameTypeMetal, GetSetup().adapter, traits, kFrameMapModeReadWrite,
                                  kFrameSubtypeDefault);
    TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
    if (MakeMetalTextureDescriptors(spec, descriptors) <= 0)
        return nullptr;
    // Bit 0 (shader read) is always set below, and only bits 1 and 2 (shader write, render target)
    // come from the input: 0x00 gives usage 1, 0xFF gives 7.
    const uint8_t usage = in.Byte();
    // The loop stops at this plane, so it and those after it get no texture: 0 leaves the frame
    // without textures, and a number past the last plane leaves it whole.
    const int skip = in.Byte() % 8;
    const int resize = in.Byte() % 8;
    TBarebonesLazyArray<MTLTextureEncap> textures;
    for (int32_t p = 0; p < descriptors.GetCount(); ++p) {
        if (p == skip)
            break;
        // A copy, so that changes to usage and size stay out of the descriptor array.
        MTLTextureDescriptor descriptor = *descriptors[p].get();
        descriptor.usage = static_cast<MTLTextureUsage>(1 | (usage & 6));
        // Reached only if the loop has not stopped earlier; the two size bytes are read only then.
        // The new size may be 0.
        if (p == resize) {
            descriptor.width = in.Byte() % 97;
            descriptor.height = in.Byte() % 61;
        }
        const std::shared_ptr<MTLTexture> texture = MTLTexture::Make(descriptor);
        if (!texture)
            break;
        textures.Append(MTLTextureEncap(texture));
    }
    // A damaged spec makes the constructor throw; SafeNew answers its code.
    CMetalFramePtr frame;
    if (SafeNew(frame, CMetalFrameDevicePtr(GetSetup().device), spec, textures, CAbstractFrameLockedPtr()) != 0)
        return nullptr;
    return CAbstractFramePtr(frame);
}

// Takes nothing from the input beyond the traits; the hub's device set makes the frame.
CAbstractFramePtr MakeCoreVideoFrame(const CImageTraits& traits)
{
    return GetSetup().hub->GetDeviceSet()->MakeFrame(CAbstractFrameSpec(
        kFrameTypeCoreVideo, GetSetup().adapter, traits, kFrameMapModeReadWrite, kFrameSubtypeCVIOSurface));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = GetSetup();
    Reader in(data, size);
    // 0 Metal to Metal, 1 CoreVideo to Metal, 2 CoreVideo to memory, 3
    // Metal to CoreVideo.
    const int route = in.Byte() % 4;
    const CImageTraits sourceTraits = ReadTraits(in);
    // An odd byte reuses the source's traits, which gives same-format, same-size pairs far more
    // often than chance would.
    CImageTraits destTraits = in.Byte() & 1 ? sourceTraits : ReadTraits(in);
    CImageConversionOptions options;
    options.mScalingMode = in.Byte() % 24;
    options.mRotation = in.Byte() % 8;
    // From -0.5 to just under 0.5: byte 192 gives 0.25.
    options.mBrightness = (in.Byte() - 128) / 256.0;
    if (in.Byte() & 1)
        options.mDestRect = CImageRect{double(in.Byte() % 64), double(in.Byte() % 64), double(in.Byte() % 97),
                                       double(in.Byte() % 61)};
    // The byte is read on route 2 only. When set, no destination frame is made up front and the
    // conversion is asked to construct one.
    const bool construct = route == 2 && (in.Byte() & 1);

    // The source is made before the destination, and Metal frames read further bytes, so this
    // order is part of the input's layout.
    CAbstractFramePtr source = route == 1 || route == 2 ? MakeCoreVideoFrame(sourceTraits) : MakeMetalFrame(in, sourceTraits);
    CAbstractFramePtr dest;
    CAbstractFrameSpec destSpec;
    if (route == 2) {
        destSpec = CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, destTraits, kFrameMapModeReadWrite,
                                      kFrameSubtypeDefault);
        if (!construct)
            dest = setup.hub->GetDeviceSet()->MakeFrame(destSpec);
    } else if (route == 3) {
        dest = MakeCoreVideoFrame(destTraits);
    } else {
        dest = MakeMetalFrame(in, destTraits);
    }
    if (!source || (!dest && !construct))
        return 0;
    // Describe the frame that really exists; on the Metal and CoreVideo destination routes
    // destSpec is still empty up to here.
    if (dest)
        destSpec = dest->GetSpec();

    // The node and the run state are both given this object's address, so it must outlive them.
    const CAbstractFrameConversion conversion(
        CAbstractFrameConversionSource(kFrameAliasModeBlit, source->GetSpec(), nullptr),
        CAbstractFrameConversionDest(construct ? kFrameOpModeConstruct : kFrameOpModeAssign, destSpec, nullptr),
        options, 0);
    int32_t cost = 0;
    const CAbstractFrameConversionNodeFactory* factory =
        CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, setup.hub->GetConverter().get(), &cost);
    // A pair that no single step can convert is an ordinary end, not a failure.
    if (!factory)
        return 0;
    const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, cost, nullptr, nullptr});
    if (!node)
        return 0;
    // Only the difference across this run counts, so the count is taken just before the node
    // performs.
    const int64_t refusedBefore = MTLBlitCommandEncoder::GetRefusedCopyCount();
    CAbstractFrameConversionRunState state(&conversion, setup.hub->GetConverter());
    // Still null when constructing. Perform's result code is ignored, since a refusal is a valid
    // outcome; only the copy count below is judged.
    CAbstractFramePtr destination = dest;
    (void)node->Perform(state, source, destination, 0);
    // Wait before reading the count again, so that copies still under way are included.
    MTLSoftwareGPUTesting::WaitUntilIdle();
    if (MTLBlitCommandEncoder::GetRefusedCopyCount() != refusedBefore) {
        std::fprintf(stderr, "a copy outside a texture reached the GPU (node %s, route %d)\n", factory->GetName(),
                     route);
        std::abort();
    }
    return 0;
}

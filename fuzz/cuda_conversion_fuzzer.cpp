// Drives the four CUDA colour nodes with traits and options from the input,
// on frames of the stand-in driver in strict mode: every kernel access is
// checked against the driver's allocations. Each run ends in a result code;
// a stray access (a sticky driver error) aborts.

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cuda/testing/CudaSimTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/cuda/CCudaAdapterID.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/frames/cuda/CudaBGRAToCudaNV12PlainBlit.h"
#include "portable-core/frames/cuda/CudaConversionNodeFactories.h"
#include "portable-core/frames/cuda/CudaNV12ToCudaBGRABlit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaRGB32Blit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaSemiPlanarTexBlit.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

// Past the end of the input every read gives 0, so a short input still yields complete traits and
// options.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t Long() { return static_cast<uint32_t>(Word() | (static_cast<uint32_t>(Word()) << 16)); }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// What all runs share: the driver's query functions, looked up by name, and the one device that
// frames are made on.
struct Setup {
    CudaSimStickyErrorFn sticky = nullptr;
    CudaSimLaunchCountFn launchCount = nullptr;
    CudaSimLaunchRecordFn launchRecord = nullptr;
    CCudaFrameDevicePtr device;
};

// Built once and never freed. The order inside matters: the driver path and the simulated hardware
// are set before the library, adapter and device objects are made.
Setup& GetSetup()
{
    static Setup* setup = [] {
        auto* made = new Setup;
        // Points the library at the same driver file that is opened below, replacing any value
        // already in the environment.
        setenv(CCudaLibrary::kDriverPathVariable, PONTARO_CUDA_DRIVER_PATH, 1);
        // The handle is never closed, so the function pointers taken from it stay valid for the
        // whole process.
        void* sim = dlopen(PONTARO_CUDA_DRIVER_PATH, RTLD_NOW);
        if (!sim)
            std::abort();
        CudaSimConfig config{};
        // Fills in every default first; the lines below then change only the fields that matter
        // here.
        reinterpret_cast<CudaSimDefaultConfigFn>(dlsym(sim, kCudaSimDefaultConfigName))(&config);
        config.deviceCount = 1;
        std::strcpy(config.devices[0].name, "Fuzz GPU");
        config.devices[0].major = 7;
        config.devices[0].minor = 5;
        // 4 GiB, far more than frames of at most 96 by 60 pixels need.
        config.devices[0].memoryBytes = 1ull << 32;
        reinterpret_cast<CudaSimConfigureFn>(dlsym(sim, kCudaSimConfigureName))(&config);
        reinterpret_cast<CudaSimSetStrictFn>(dlsym(sim, kCudaSimSetStrictName))(1);
        made->sticky = reinterpret_cast<CudaSimStickyErrorFn>(dlsym(sim, kCudaSimStickyErrorName));
        made->launchCount = reinterpret_cast<CudaSimLaunchCountFn>(dlsym(sim, kCudaSimLaunchCountName));
        made->launchRecord = reinterpret_cast<CudaSimLaunchRecordFn>(dlsym(sim, kCudaSimLaunchRecordName));
        CCudaLibraryPtr library(new CCudaLibrary(nullptr, 0, 0));
        CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "Sim GPU", library, 0, nullptr));
        made->device = new CCudaFrameDevice(adapter);
        return made;
    }();
    return *setup;
}

// Width is 0 to 96 and height 0 to 60, so empty images occur. The number of bytes consumed varies,
// because the optional fields are read only when their leading bit is set.
CImageTraits ReadTraits(Reader& in, int32_t format)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = in.Byte() % 97;
    traits.mHeight = in.Byte() % 61;
    // With the bit set, four raw input bytes become the colour spec, whether or not they form a
    // meaningful one.
    traits.mGeometry.mColorSpec = CColorSpec(in.Byte() & 1 ? in.Long() : CColorSpec::kColorSpecDefault);
    // 0 to 255, so the claimed allocation may be smaller than the image width.
    if (in.Byte() & 1)
        traits.mPlaneAllocWidth[0] = in.Byte();
    if (in.Byte() & 1)
        traits.mPlaneAllocHeight[0] = in.Byte();
    traits.mAlignmentBits = in.Byte() & 0x30003;
    return traits;
}

// Builds the one node type under test directly from its factory, with no search for a conversion
// path. Each Node type gets its own static factory, kept across runs.
template <class Node>
void Run(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& source, const CAbstractFramePtr& dest)
{
    static const CAbstractFrameConversionNodeFactoryKey key{};
    static const TCudaNodeFactory<Node> factory("Fuzz", &key, 1);
    const CAbstractFrameConversionNodePtr node = factory.MakeNode({&conversion, 1, nullptr, nullptr});
    // The factory may decline the conversion, which ends the run quietly.
    if (!node)
        return;
    CAbstractFrameConversionRunState state(&conversion, nullptr);
    // Perform gets a handle of its own, as dest is const here. Its result is dropped because an
    // error code is a valid outcome; only the driver's sticky error, checked by the caller, counts
    // as a failure.
    CAbstractFramePtr destination = dest;
    (void)node->Perform(state, source, destination, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = GetSetup();
    Reader in(data, size);
    // Selects the node, and is also the row in both format tables, so the tables and the switch
    // below must stay in the same order.
    const int which = in.Byte() % 4;
    static const int32_t kSources[4][3] = {{7, 7, 7}, {12, 12, 12}, {6, 7, 8}, {6, 7, 8}};
    static const int32_t kDests[4][2] = {{12, 12}, {7, 7}, {12, 13}, {0, 0}};
    const int32_t sourceFormat = kSources[which][in.Byte() % 3];
    // With which at 2, a source byte of 4 picks format 7 and a destination byte of 3 picks 13. For
    // the last node both formats are the same, so its table row is not used and no byte is read.
    const int32_t destFormat = which == 3 ? sourceFormat : kDests[which][in.Byte() % 2];
    const CImageTraits sourceTraits = ReadTraits(in, sourceFormat);
    const CImageTraits destTraits = ReadTraits(in, destFormat);
    CImageConversionOptions options;
    options.mScalingMode = in.Byte() % 24;
    // From -0.5 for byte 0 to about 0.496 for byte 255; 128 means no change. An exhausted input
    // therefore gives -0.5, not 0.
    options.mBrightness = (in.Byte() - 128) / 256.0;
    options.mDropField = in.Byte() % 4;
    // The frames are made from one set of traits; the conversion may claim
    // others, as a damaged request would.
    const CImageTraits claimedSource = in.Byte() & 1 ? ReadTraits(in, sourceFormat) : sourceTraits;
    // Only the format is kept from the real frame; size, colour spec, allocation and alignment may
    // all disagree with it.
    const CImageTraits claimedDest = in.Byte() & 1 ? ReadTraits(in, destFormat) : destTraits;

    const CCudaFrameDevicePtr& device = setup.device;
    const auto make = [&](const CImageTraits& traits) {
        const CAbstractFrameSpec spec(kFrameTypeCuda, device->GetAdapterID(), traits, kFrameMapModeTarget,
                                      kFrameSubtypeDefault);
        return device->MakeFrame(spec);
    };
    CAbstractFramePtr source = make(sourceTraits);
    CAbstractFramePtr dest = make(destTraits);
    // Without both frames there is nothing to convert, so traits the device refuses end the run
    // here.
    if (!source || !dest)
        return 0;
    // Carries the claimed traits, while the real frames are passed to Run separately. This is how
    // a node comes to see a description that does not match its memory.
    const CAbstractFrameConversion conversion(
        CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                       CAbstractFrameSpec(kFrameTypeCuda, nullptr, claimedSource, kFrameMapModeTarget,
                                                          kFrameSubtypeDefault),
                                       nullptr),
        CAbstractFrameConversionDest(kFrameOpModeAssign,
                                     CAbstractFrameSpec(kFrameTypeCuda, nullptr, claimedDest, kFrameMapModeTarget,
                                                        kFrameSubtypeDefault),
                                     nullptr),
        options);
    switch (which) {
    case 0:
        Run<CudaBGRAToCudaNV12PlainBlit>(conversion, source, dest);
        break;
    case 1:
        Run<CudaNV12ToCudaBGRABlit>(conversion, source, dest);
        break;
    case 2:
        Run<CudaRGB32ToCudaSemiPlanarTexBlit>(conversion, source, dest);
        break;
    default:
        Run<CudaRGB32ToCudaRGB32Blit>(conversion, source, dest);
        break;
    }
    // Checked after every node. Since an error aborts the process, none can carry over and be
    // blamed on a later input.
    if (const int sticky = setup.sticky(); sticky != 0) {
        CudaSimLaunchRecord last{};
        // Records count from 0, so the latest launch is at the count minus one.
        setup.launchRecord(setup.launchCount() - 1, &last);
        std::fprintf(stderr, "last kernel %s grid %dx%d\n", last.name, last.grid[0], last.grid[1]);
        // Prints the traits the frames were made from; the claimed ones may differ.
        std::fprintf(stderr, "sticky driver error %d after node %d (%dx%d format %d to %dx%d format %d, drop %d, scaling %d)\n",
                     sticky, which, sourceTraits.mWidth, sourceTraits.mHeight, sourceFormat, destTraits.mWidth,
                     destTraits.mHeight, destFormat, options.mDropField, options.mScalingMode);
        std::abort();
    }
    return 0;
}

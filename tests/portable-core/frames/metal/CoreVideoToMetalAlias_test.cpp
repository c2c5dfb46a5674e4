/*
 * Checks the conversion step that presents a CoreVideo pixel buffer frame as a Metal frame over
 * the same IOSurface. The fixture builds a hub whose device set makes both kinds of frame, and Run
 * finds the registered factory, makes a node for the conversion under test and performs it. While
 * the aliased frame lives, the source cannot be mapped for writing, and WritableNow uses this to
 * detect a hold. The failure tests check that the destination stays as it was and that no hold
 * remains, and the last test checks through the factory search alone which pairs of specs qualify.
 */
#include "portable-core/frames/metal/CoreVideoToMetalAlias.h"

#include <gtest/gtest.h>

#include "platform/metal/MTLTexture.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"
#include "portable-core/frames/metal/CMetalLibraryLoaderSet.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestCPUStatics.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

// Failure codes have the top bit set, so they are negative once cast to the signed result type;
// success is 0.
constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);
constexpr AFResult kInvalidPointer = static_cast<AFResult>(0x80004003);
constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057);
constexpr const char* kFailureOrigin =
    "virtual AFResult CoreVideoToMetalAlias::Perform(CAbstractFrameConversionRunState &, const CAbstractFramePtr &, "
    "CAbstractFramePtr &, unsigned int) const";

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

class CoreVideoToMetal : public ::testing::Test {
protected:
    CoreVideoToMetal()
    {
        // The members are already initialised when this body runs, so the logger can be passed on.
        // The factory, the libraries and the hub's statics all share it, which lets the tests read
        // back what a conversion logged.
        const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(mLogger));
        const CAbstractLibraryLoaderSetPtr libraries(new CMetalLibraryLoaderSet(mLogger));
        const CAbstractSpawningDeviceSetPtr set(new CMetalSpawningDeviceSet(factory, libraries, nullptr, true));
        mHub = CTestCPUHubPtr(new CTestCPUHub(UAbstractStaticsPtr(new CTestCPUStatics(mLogger)), set));
    }

    CAbstractFrameSpec CoreVideoSpec(const CImageTraits& traits, const CCoreVideoAdapterIDPtr& adapter) const
    {
        return CAbstractFrameSpec(kFrameTypeCoreVideo, adapter, traits, kFrameMapModeReadWrite,
                                  kFrameSubtypeCVIOSurface);
    }
    CAbstractFrameSpec MetalSpec(const CImageTraits& traits, const CCoreVideoAdapterIDPtr& adapter) const
    {
        return CAbstractFrameSpec(kFrameTypeMetal, adapter, traits, kFrameMapModeReadWrite,
                                  kFrameSubtypeMetalCoreVideo);
    }
    // The source always asks for aliasing. The default operation has the step construct the
    // destination itself; a test passes another mode to provoke a refusal.
    static CAbstractFrameConversion Between(const CAbstractFrameSpec& source, const CAbstractFrameSpec& dest,
                                            CAbstractFrameOpMode operation = kFrameOpModeConstruct)
    {
        return CAbstractFrameConversion(CAbstractFrameConversionSource(kFrameAliasModeAlias, source, nullptr),
                                        CAbstractFrameConversionDest(operation, dest, nullptr),
                                        CImageConversionOptions(), 0);
    }
    // Runs one conversion through the registered node. The factory is looked up with a matching
    // pair of specs rather than with the conversion argument, so conversions the search would
    // reject still reach Perform and its own checks.
    AFResult Run(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& source,
                 CAbstractFramePtr& destination, const CTestCPUHubPtr& hub)
    {
        // The registered factory, as the search finds it for a plain conversion.
        const CAbstractFrameConversion plain = Between(CoreVideoSpec(mTraits, mGPU1), MetalSpec(mTraits, mGPU1));
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(plain, mHub->GetConverter().get(), nullptr);
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded here and the early return avoids using a null factory.
        EXPECT_NE(factory, nullptr);
        if (!factory)
            return 0;
        const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, 10, nullptr, nullptr});
        // The converter comes from the hub argument, not from the fixture's hub, so a test can run
        // the same node against a different device set.
        CAbstractFrameConversionRunState state(&conversion, hub->GetConverter());
        return node->Perform(state, source, destination, 0);
    }
    CAbstractFramePtr MakeCoreVideoFrame() const
    {
        return mHub->GetDeviceSet()->MakeFrame(CoreVideoSpec(mTraits, mGPU1));
    }
    // Probes for a hold by trying to map for writing. The lock is a temporary that ends with the
    // statement, so a successful probe does not itself keep the frame busy.
    static bool WritableNow(const CAbstractFramePtr& frame)
    {
        AFResult code = 0;
        return static_cast<bool>(frame->Map(kFrameMapModeWrite, 0, &code));
    }

    // Members are built in this order and destroyed in reverse: the environment comes first and
    // outlives the hub and its devices.
    ScopedMetalEnvironment mEnvironment;
    const CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
    const CCoreVideoAdapterIDPtr mGPU1 = MakeAdapter(kGPU1);
    const CImageTraits mTraits = Traits(k420SemiPlanarUV, 64, 32);
    CTestCPUHubPtr mHub;
};

TEST_F(CoreVideoToMetal, AliasesTheSurfaceAndHoldsTheFrameWhileItLives)
{
    ASSERT_TRUE(AreMetalConversionNodesRegistered());
    const CAbstractFramePtr source = MakeCoreVideoFrame();
    ASSERT_TRUE(source);
    CAbstractFramePtr destination;
    ASSERT_EQ(Run(Between(CoreVideoSpec(mTraits, mGPU1), MetalSpec(mTraits, mGPU1)), source, destination, mHub), 0);
    {
        // These typed pointers add references to the frames. The inner scope drops them, so that
        // clearing destination below releases the last reference to the aliased frame.
        const CCountedPtr<CMetalCoreVideoAliasedFrame> aliased = destination.DynamicCast<CMetalCoreVideoAliasedFrame>();
        ASSERT_TRUE(aliased);
        const CCountedPtr<CCoreVideoPixelBufferFrame> buffer = source.DynamicCast<CCoreVideoPixelBufferFrame>();
        ASSERT_TRUE(buffer);
        // The same surface on both sides shows that the frame is an alias and not a copy.
        EXPECT_EQ(aliased->GetIOSurface(), CVPixelBufferGetIOSurface(buffer->GetPixelBuffer()));
        // Plane 1 is the NV12 chroma plane, half of 64 texels wide.
        EXPECT_EQ(aliased->textures[1].get()->width(), 32u);
    }
    EXPECT_FALSE(WritableNow(source));
    // Nothing touches the source directly: ending the aliased frame alone must make it writable
    // again.
    destination = nullptr;
    EXPECT_TRUE(WritableNow(source));
}

TEST_F(CoreVideoToMetal, RefusalsLeaveTheDestinationEmpty)
{
    // This hub is built from the logger alone, without the Metal device set, so the step finds no
    // device that could alias the frame.
    const CTestCPUHubPtr plainHub(new CTestCPUHub(mLogger));
    const CImageTraits other = Traits(k420SemiPlanarUV, 32, 32);
    enum class Source { CoreVideo, None, Metal };
    struct Case {
        const char* name;
        Source source;
        bool giveDestination;
        CAbstractFrameOpMode operation;
        bool otherTraits;
        bool plainDeviceSet;
        AFResult expected;
        const char* logged;
    };
    // The first four cases break the call itself and expect no particular log line. The last two
    // get as far as the aliasing attempt and must log both the failing spot and a summary.
    const Case cases[] = {
        {"destination given", Source::CoreVideo, true, kFrameOpModeConstruct, false, false, kIncongruent, nullptr},
        {"assign", Source::CoreVideo, false, kFrameOpModeAssign, false, false, kIncongruent, nullptr},
        {"no source", Source::None, false, kFrameOpModeConstruct, false, false, kInvalidPointer, nullptr},
        {"Metal source", Source::Metal, false, kFrameOpModeConstruct, false, false, kInvalidPointer, nullptr},
        {"other traits", Source::CoreVideo, false, kFrameOpModeConstruct, true, false, kInvalidPointer,
         "Error 80004003 during conversion (Line:1645)."},
        {"no aliasing device", Source::CoreVideo, false, kFrameOpModeConstruct, false, true, kInvalidArgument,
         "Error 80070057 during conversion (Line:1647)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLogger->Clear();
        CAbstractFramePtr source;
        if (c.source == Source::CoreVideo)
            source = MakeCoreVideoFrame();
        else if (c.source == Source::Metal)
            source = mHub->GetDeviceSet()->MakeFrame(MetalSpec(mTraits, mGPU1));
        CAbstractFramePtr destination;
        if (c.giveDestination)
            destination = mHub->GetDeviceSet()->MakeFrame(MetalSpec(mTraits, mGPU1));
        // Remembers what was passed in, null or a frame, so a single comparison covers both kinds
        // of case: a refusal must neither fill nor replace the destination.
        const CAbstractFramePtr given = destination;
        const AFResult hr = Run(Between(CoreVideoSpec(mTraits, mGPU1), MetalSpec(c.otherTraits ? other : mTraits, mGPU1),
                                        c.operation),
                                source, destination, c.plainDeviceSet ? plainHub : mHub);
        EXPECT_EQ(hr, c.expected);
        EXPECT_EQ(destination.get(), given.get());
        if (c.logged) {
            EXPECT_EQ(mLogger->CountLines(5, c.logged), 1u);
            // The summary prints the code as a signed decimal number followed by its name.
            EXPECT_EQ(mLogger->CountLines(5, "CoreVideo to Metal aliasing failing with " +
                                                 std::to_string(static_cast<int32_t>(c.expected)) + " (" +
                                                 NoxGetResultName(c.expected) + ")."),
                      1u);
        }
        // Only a CoreVideo source can have been held, so the probe is skipped for the missing
        // source and the Metal one.
        if (source && c.source == Source::CoreVideo) {
            EXPECT_TRUE(WritableNow(source)) << "alias hold left behind";
        }
    }
}

TEST_F(CoreVideoToMetal, BusyFrameEndsWithTheLockCode)
{
    const CAbstractFramePtr source = MakeCoreVideoFrame();
    AFResult code = 0;
    // The lock has to stay in a named variable, because the frame is busy only as long as it
    // lives.
    CAbstractFrameMappedLock writer = source->Map(kFrameMapModeWrite, 0, &code);
    ASSERT_TRUE(writer);
    CAbstractFramePtr destination;
    const AFResult hr =
        Run(Between(CoreVideoSpec(mTraits, mGPU1), MetalSpec(mTraits, mGPU1)), source, destination, mHub);
    // Any failure code is accepted, because it comes from the refused lock and not from the step's
    // own constants.
    EXPECT_LT(hr, 0);
    EXPECT_FALSE(destination);
    bool lineSeen = false;
    // Only the position part of the line is searched for, since the code printed before it is not
    // fixed here.
    for (const CCapturingRelayLogger::Line& line : mLogger->GetLines())
        lineSeen = lineSeen || line.text.find("(Line:1651)") != std::string::npos;
    EXPECT_TRUE(lineSeen);
    // Assigning an empty lock ends the write mapping; the probe that follows then shows that the
    // failed alias left no hold of its own.
    writer = CAbstractFrameMappedLock();
    EXPECT_TRUE(WritableNow(source));
}

TEST_F(CoreVideoToMetal, FactoryNeedsMatchingTraitsAndOneGPU)
{
    const CCoreVideoAdapterIDPtr gpu2 = MakeAdapter(kGPU2);
    const CCoreVideoAdapterIDPtr multiplex = MakeAdapter(CCoreVideoAdapterID::kMultiplexRegistryID);
    const CImageTraits other = Traits(kBGRA, 64, 32);
    struct Case {
        const char* name;
        CAbstractFrameSpec source;
        CAbstractFrameSpec dest;
        int32_t expected;
    };
    // A cost of -1 stands for a pair this factory must not take. A multiplex adapter goes with a
    // concrete GPU on the other side, but two multiplex adapters name no GPU to alias on, and two
    // different GPUs do not match.
    const Case cases[] = {
        {"same GPU", CoreVideoSpec(mTraits, mGPU1), MetalSpec(mTraits, mGPU1), 10},
        {"GPU and multiplex", CoreVideoSpec(mTraits, multiplex), MetalSpec(mTraits, mGPU1), 10},
        {"two GPUs", CoreVideoSpec(mTraits, mGPU1), MetalSpec(mTraits, gpu2), -1},
        {"no concrete GPU", CoreVideoSpec(mTraits, multiplex), MetalSpec(mTraits, multiplex), -1},
        {"other format", CoreVideoSpec(mTraits, mGPU1), MetalSpec(other, mGPU1), -1},
        {"no traits", CAbstractFrameSpec(kFrameTypeCoreVideo, mGPU1, kFrameMapModeReadWrite, kFrameSubtypeCVIOSurface),
         MetalSpec(mTraits, mGPU1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CAbstractFrameConversion conversion = Between(c.source, c.dest);
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, mHub->GetConverter().get(), &cost);
        if (c.expected < 0) {
            // Another factory may still offer the conversion, so a rejected pair requires only
            // that the result is not this one.
            EXPECT_TRUE(!factory || std::string(factory->GetName()) != "CoreVideoToMetalAlias");
        } else {
            ASSERT_NE(factory, nullptr);
            EXPECT_STREQ(factory->GetName(), "CoreVideoToMetalAlias");
            EXPECT_EQ(cost, c.expected);
        }
    }
}

} // namespace

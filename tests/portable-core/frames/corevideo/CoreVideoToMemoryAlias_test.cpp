#include "portable-core/frames/corevideo/CoreVideoToMemoryAlias.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"
#include "portable-core/frames/corevideo/CCoreVideoFrame.h"
#include "portable-core/frames/corevideo/CCoreVideoLibraryLoaderSet.h"
#include "portable-core/frames/corevideo/CCoreVideoSpawningDeviceSet.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestCPUStatics.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace corevideotest;

constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);
constexpr AFResult kInvalidPointer = static_cast<AFResult>(0x80004003);
constexpr AFResult kUnfit = static_cast<AFResult>(0x80004005);

class CoreVideoToMemory : public ::testing::Test {
protected:
    CoreVideoToMemory()
    {
        const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(mLogger));
        const CAbstractLibraryLoaderSetPtr libraries(new CCoreVideoLibraryLoaderSet(mLogger));
        const CAbstractSpawningDeviceSetPtr set(new CCoreVideoSpawningDeviceSet(factory, libraries, nullptr, true));
        mHub = CTestCPUHubPtr(new CTestCPUHub(UAbstractStaticsPtr(new CTestCPUStatics(mLogger)), set));
    }

    CAbstractFrameSpec SourceSpec(const CImageTraits& traits, CAbstractFrameMapMode mode = kFrameMapModeRead) const
    {
        return CAbstractFrameSpec(kFrameTypeCoreVideo, mAdapter, traits, mode, kFrameSubtypeDefault);
    }
    static CAbstractFrameSpec MemorySpec(const CImageTraits& traits)
    {
        return CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), traits, kFrameMapModeReadWrite,
                                  kFrameSubtypeDefault);
    }
    CAbstractFramePtr MakeCoreVideoFrame(const CImageTraits& traits) const
    {
        return mHub->GetDeviceSet()->MakeFrame(SourceSpec(traits, kFrameMapModeReadWrite));
    }
    static CAbstractFrameConversion Between(const CAbstractFrameSpec& source, const CAbstractFrameSpec& dest,
                                            CAbstractFrameOpMode operation,
                                            const CImageConversionOptions& options = CImageConversionOptions())
    {
        return CAbstractFrameConversion(CAbstractFrameConversionSource(kFrameAliasModeAlias, source, nullptr),
                                        CAbstractFrameConversionDest(operation, dest, nullptr), options, 0);
    }
    const CAbstractFrameConversionNodeFactory& Registered() const
    {
        const CAbstractFrameConversion conversion =
            Between(SourceSpec(mTraits), MemorySpec(mTraits), kFrameOpModeConstruct);
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, nullptr, nullptr);
        EXPECT_NE(factory, nullptr);
        return *factory;
    }
    AFResult Run(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& source,
                 CAbstractFramePtr& destination)
    {
        const CAbstractFrameConversionNodePtr node = mFactory.MakeNode({&conversion, 20, nullptr, nullptr});
        EXPECT_TRUE(node);
        if (!node)
            return 0;
        CAbstractFrameConversionRunState state(&conversion, mHub->GetConverter());
        return node->Perform(state, source, destination, 0);
    }
    // Whether the frame could now be mapped for writing at once (no other
    // map holder).
    static bool WritableNow(const CAbstractFramePtr& frame)
    {
        AFResult code = 0;
        const CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeWrite, 0, &code);
        return static_cast<bool>(lock);
    }

    const CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
    const CCoreVideoAdapterIDPtr mAdapter = MakeAdapter(0x1000);
    const CImageTraits mTraits = MakeTraits(k420SemiPlanarUV, 64, 32);
    // The registered factory, found by the search for a plain conversion.
    const CAbstractFrameConversionNodeFactory& mFactory = Registered();
    CTestCPUHubPtr mHub;
};

TEST_F(CoreVideoToMemory, ConstructSharesThePixelBufferUntilReleased)
{
    ASSERT_TRUE(AreCoreVideoConversionNodesRegistered());
    const CAbstractFramePtr source = MakeCoreVideoFrame(mTraits);
    ASSERT_TRUE(source);
    CAbstractFramePtr destination;
    ASSERT_EQ(Run(Between(SourceSpec(mTraits), MemorySpec(mTraits), kFrameOpModeConstruct), source, destination), 0);
    {
        const CCountedPtr<CMemoryBufferFrame> memory = destination.DynamicCast<CMemoryBufferFrame>();
        ASSERT_TRUE(memory);
        // A write through the CPU frame is in the pixel buffer.
        memory->GetBufferSpec().mPlanes[0][0] = 0x5A;
        memory->GetBufferSpec().mPlanes[1][1] = 0xA5;
        EXPECT_FALSE(WritableNow(source));
    }
    destination = nullptr;
    AFResult code = 0;
    const CAbstractFrameMappedLock lock = source->Map(kFrameMapModeRead, 0, &code);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock.mBuffer.mPlanes[0][0], 0x5A);
    EXPECT_EQ(lock.mBuffer.mPlanes[1][1], 0xA5);
}

TEST_F(CoreVideoToMemory, AssignRepointsTheGivenFrame)
{
    const CAbstractFramePtr source = MakeCoreVideoFrame(mTraits);
    const CMemoryBufferDevicePtr cpu(new CMemoryBufferDevice(GetCPUAdapterID(), nullptr));
    CAbstractFramePtr destination(new CMemoryBufferFrame(cpu, MemorySpec(mTraits)));
    const uint8_t* before = destination.DynamicCast<CMemoryBufferFrame>()->GetBufferSpec().mPlanes[0];
    ASSERT_EQ(Run(Between(SourceSpec(mTraits), MemorySpec(mTraits), kFrameOpModeAssign), source, destination), 0);
    EXPECT_NE(destination.DynamicCast<CMemoryBufferFrame>()->GetBufferSpec().mPlanes[0], before);
    EXPECT_FALSE(WritableNow(source));
    destination = nullptr;
    EXPECT_TRUE(WritableNow(source));
}

TEST_F(CoreVideoToMemory, RefusalsLeaveTheDestinationAsItWas)
{
    const CMemoryBufferDevicePtr cpu(new CMemoryBufferDevice(GetCPUAdapterID(), nullptr));
    const CImageTraits other = MakeTraits(k420SemiPlanarUV, 32, 32);
    struct Case {
        const char* name;
        CAbstractFrameOpMode operation;
        bool giveDestination;
        bool destinationIsCoreVideo;
        bool otherDestinationTraits;
        AFResult expected;
        const char* logged;
    };
    const Case cases[] = {
        {"assign without destination", kFrameOpModeAssign, false, false, false, kIncongruent, nullptr},
        {"construct into a given frame", kFrameOpModeConstruct, true, false, false, kIncongruent, nullptr},
        {"assign into a non-CPU frame", kFrameOpModeAssign, true, true, false, kInvalidPointer, nullptr},
        {"assign with other traits", kFrameOpModeAssign, true, false, true, kUnfit,
         "Error 80004005 during conversion (Line:1174)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLogger->Clear();
        const CAbstractFramePtr source = MakeCoreVideoFrame(mTraits);
        CAbstractFramePtr destination;
        if (c.giveDestination) {
            destination = c.destinationIsCoreVideo ? MakeCoreVideoFrame(mTraits)
                                                   : CAbstractFramePtr(new CMemoryBufferFrame(cpu, MemorySpec(mTraits)));
        }
        const CAbstractFramePtr given = destination;
        const CImageTraits& destTraits = c.otherDestinationTraits ? other : mTraits;
        EXPECT_EQ(Run(Between(SourceSpec(mTraits), MemorySpec(destTraits), c.operation), source, destination),
                  c.expected);
        EXPECT_EQ(destination.get(), given.get());
        if (c.logged) {
            EXPECT_EQ(mLogger->CountLines(5, c.logged), 1u);
        }
        EXPECT_TRUE(WritableNow(source)) << "left mapped";
    }
}

TEST_F(CoreVideoToMemory, FailedMappingLeavesNothing)
{
    const CAbstractFramePtr source = MakeCoreVideoFrame(mTraits);
    AFResult code = 0;
    CAbstractFrameMappedLock writer = source->Map(kFrameMapModeWrite, 0, &code);
    ASSERT_TRUE(writer);
    CAbstractFramePtr destination;
    EXPECT_NE(Run(Between(SourceSpec(mTraits), MemorySpec(mTraits), kFrameOpModeConstruct), source, destination), 0);
    EXPECT_FALSE(destination);
    writer = CAbstractFrameMappedLock();
    EXPECT_TRUE(WritableNow(source));
}

TEST_F(CoreVideoToMemory, EmptySourceIsMadeForTheSourceSpec)
{
    CAbstractFramePtr destination;
    ASSERT_EQ(Run(Between(SourceSpec(mTraits), MemorySpec(mTraits), kFrameOpModeConstruct), nullptr, destination),
              0);
    const CCountedPtr<CMemoryBufferFrame> memory = destination.DynamicCast<CMemoryBufferFrame>();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->GetBufferSpec().mWidth, 64);
    EXPECT_NE(memory->GetBufferSpec().mPlanes[1], nullptr);
}

TEST_F(CoreVideoToMemory, FactoryAcceptsOnlyUnchangedPictures)
{
    const CImageTraits other = MakeTraits(k420SemiPlanarUV, 32, 32);
    CImageConversionOptions rotate;
    rotate.mRotation = kRotationHorizontal;
    CImageConversionOptions colour;
    colour.mBrightness = 0.25;
    CImageConversionOptions placed;
    placed.mScalingMode = kScalingNone;
    placed.mDestRect = CImageRect{4, 4, 36, 20};
    CImageConversionOptions dropField;
    dropField.mDropField = kDropFieldEven;
    CImageConversionOptions none;
    none.mScalingMode = kScalingNone;
    struct Case {
        const char* name;
        CAbstractFrameSpec source;
        CAbstractFrameSpec dest;
        CImageConversionOptions options;
        int32_t expected;
    };
    const Case cases[] = {
        {"plain", SourceSpec(mTraits), MemorySpec(mTraits), CImageConversionOptions(), 20},
        {"scaling none", SourceSpec(mTraits), MemorySpec(mTraits), none, 20},
        {"no source traits", CAbstractFrameSpec(kFrameTypeCoreVideo, mAdapter, kFrameMapModeRead, kFrameSubtypeDefault),
         MemorySpec(mTraits), CImageConversionOptions(), -1},
        {"other size", SourceSpec(mTraits), MemorySpec(other), CImageConversionOptions(), -1},
        {"rotation", SourceSpec(mTraits), MemorySpec(mTraits), rotate, -1},
        {"colour adjustment", SourceSpec(mTraits), MemorySpec(mTraits), colour, -1},
        {"destination rectangle", SourceSpec(mTraits), MemorySpec(mTraits), placed, -1},
        {"drop field", SourceSpec(mTraits), MemorySpec(mTraits), dropField, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mFactory.GetCost(Between(c.source, c.dest, kFrameOpModeConstruct, c.options), nullptr), c.expected);
    }
}

TEST_F(CoreVideoToMemory, SearchFindsTheRegisteredFactory)
{
    const CAbstractFrameConversion conversion =
        Between(SourceSpec(mTraits), MemorySpec(mTraits), kFrameOpModeConstruct);
    int32_t cost = 0;
    const CAbstractFrameConversionNodeFactory* factory =
        CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, mHub->GetConverter().get(), &cost);
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->GetName(), "CoreVideoToMemoryAlias");
    EXPECT_EQ(cost, 20);
}

} // namespace

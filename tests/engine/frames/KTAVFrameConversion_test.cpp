/*
 * Tests the way from engine buffers through frames and the shared interop hub to a converted
 * picture, with the result codes and the logger used on it. Conversions take their hub from a
 * process-wide storage that the fixture expects to be empty before and after a test, so each
 * test's conversions must be gone when its body ends. Some tests look into the hub's libraries,
 * devices and parent set. Others convert RAM pictures and mostly compare the bytes with those of
 * the CPU converter or, when scaling, with a reference scaler.
 */
#include "engine/frames/KTAVFrameConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/frames/CKTAVAliasingDeviceSet.h"
#include "engine/frames/KTAVCoreVideoSpanModifiers.h"
#include "engine/frames/KTAVFrameBridge.h"
#include "engine/frames/KTAVFrameConversionLogger.h"
#include "engine/frames/KTAVFrameConversionSupportFactory.h"
#include "engine/frames/KTAVInteropHubForConversion.h"
#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CrossModuleConstructor.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "tests/engine/frames/EngineFramesTestSupport.h"
#include "tests/support/KTAVScalerReference.h"

namespace {

using namespace enginetest;

TEST(EngineResults, AFResultsAndEngineResultsTranslate)
{
    struct Case {
        uint32_t af;
        int32_t code;
        const char* message;
    };
    // A value with 0x8BFC in its high half carries a negated engine code in the low 16 bits:
    // 0x8BFC0005 gives -5. The other nonzero values, even 1 with its top bit clear, become -1 and
    // keep the value as eight hex digits in the message.
    const Case cases[] = {{0, KTAVResult::Ok, ""},
                          {0x8BFC0005u, -5, ""},
                          {0x8BFCFFFFu, -65535, ""},
                          {0x80004005u, -1, "AFResult 80004005"},
                          {1, -1, "AFResult 00000001"}};
    for (const Case& c : cases) {
        const KTAVResult result = KTAVResultFromAFResult(c.af);
        EXPECT_EQ(result.GetCode(), c.code) << std::hex << c.af;
        // Rows with an empty message check the code only.
        if (*c.message) {
            EXPECT_EQ(result.GetMessage(), c.message);
        }
    }
    EXPECT_EQ(AFResultFromKTAVResult(KTAVResult(-5)), 0x8BFC0005u);
    // The low half has room for 16 bits, so a code beyond -65535 is clamped: -70000 gives 0xFFFF,
    // not the 0x1170 that cutting off the high bits would leave.
    EXPECT_EQ(AFResultFromKTAVResult(KTAVResult(-70000)), 0x8BFCFFFFu);
    EXPECT_EQ(AFResultFromKTAVResult(KTAVResult(KTAVResult::Ok)), 0u);
    // Both success codes and a plain 0 map to 0, so the way back, which gives Ok for 0, can't tell
    // them apart.
    EXPECT_EQ(AFResultFromKTAVResult(KTAVResult(KTAVResult::OkNoDataChanged)), 0u);
    EXPECT_EQ(AFResultFromKTAVResult(KTAVResult(0)), 0u);
    // These codes fit the 16 bits and come back unchanged; -65535 is the last one that can.
    for (int32_t code : {-1, -2, -14, -300, -65535})
        EXPECT_EQ(KTAVResultFromAFResult(AFResultFromKTAVResult(KTAVResult(code))).GetCode(), code);
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(KTAVResult::Ok)), "Ok");
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(-1)), "General failure");
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(-3)), "Can't instantiate desired unit");
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(-7)), "Invalid state");
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(-14)), "Conversion failed");
    // Codes without a text of their own get "Unknown". That includes 0, which is not the engine's
    // Ok.
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(-15)), "Unknown");
    EXPECT_STREQ(KTAVResultDescription(KTAVResult(0)), "Unknown");
}

TEST(EngineConversionLogger, TakesEveryLineAndHasNoTarget)
{
    const CRelayLoggerPtr& logger = GetConversionLogger();
    ASSERT_TRUE(logger);
    // Equal addresses show that both calls return the same pointer object and not a fresh copy of
    // it.
    EXPECT_EQ(&GetConversionLogger(), &logger);
    // Relay hands back the length it was given, even a negative one, so the caller sees the line
    // as taken in full.
    EXPECT_EQ(logger->Relay("origin", 3, "line", 4), 4);
    EXPECT_EQ(logger->Relay("origin", 3, "line", -1), -1);
    for (int kind : {0, 65}) {
        // Starts out filled, so the check below shows that GetTarget cleared it and didn't just
        // leave it alone.
        CRelayLoggerPtr target(logger);
        logger->GetTarget(target, kind, nullptr);
        EXPECT_FALSE(target);
    }
}

using EngineConversion = EngineFrameFixture;

// Counts by dynamic cast, since the set may hold libraries of other kinds too. A result above 1
// would mean that the engine library was added again to a set that already had it.
int CountEngineLibraries(const UAbstractHubPtr& hub)
{
    int count = 0;
    const CAbstractLibraryLoaderSetPtr& set = hub->GetStatics()->GetLibrarySet();
    for (int i = 0; i < set->GetLibraryCount(); ++i)
        if (set->GetLibrary(i).DynamicCast<CKTAVFrameLibrary>())
            ++count;
    return count;
}

// The same count over the devices the hub's set holds at the moment of the call.
int CountEngineDevices(const UAbstractHubPtr& hub)
{
    int count = 0;
    for (int i = 0; i < hub->GetDeviceSet()->GetDeviceCount(); ++i)
        if (hub->GetDeviceSet()->GetDevice(i).DynamicCast<CKTAVFrameDevice>())
            ++count;
    return count;
}

TEST_F(EngineConversion, ConversionsShareOneHubWithOneEngineLibraryAndDevice)
{
    const int builds = GetInteropHubForConversionBuildCount();
    auto first = MakeConversion();
    ASSERT_TRUE(first->GetHub());
    ASSERT_TRUE(first->GetConverter());
    // Made while first is still alive, so it has to join that hub; the build count checked below
    // rises by 1, not by 2.
    auto second = MakeConversion();
    EXPECT_EQ(second->GetHub().get(), first->GetHub().get());
    EXPECT_EQ(second->GetEngineLibrary().get(), first->GetEngineLibrary().get());
    EXPECT_EQ(CountEngineLibraries(first->GetHub()), 1);
    EXPECT_EQ(CountEngineDevices(first->GetHub()), 1);
    EXPECT_EQ(GetInteropHubForConversionBuildCount(), builds + 1);

    // The hub's device set is an interop set under an engine aliasing set.
    const auto set = first->GetHub()->GetDeviceSet().DynamicCast<CInteropSpawningDeviceSet>();
    ASSERT_TRUE(set);
    // Having a parent doesn't mean that new devices are taken from it, so the flag and the parent
    // are checked separately.
    EXPECT_FALSE(set->GetNewDevicesFromParentSet());
    EXPECT_TRUE(set->GetParentSet().DynamicCast<CKTAVAliasingDeviceSet>());
    EXPECT_TRUE(set->GetSupportFactory().DynamicCast<KTAVFrameConversionSupportFactory>());

    const CKTAVFramePtr frame = first->MakeFrameForBuffer(RAMBuffer(KTAVMakeFourCC("NV12"), 64, 16));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetSpec().GetSubtype(), kFrameSubtypeDefault);
    // Two frames over separate buffers must report the same device object. The pointers are
    // compared as the common base class, and frame holds on to its device meanwhile.
    EXPECT_EQ(frame->GetDevice().get(), static_cast<CAbstractFrameDevice*>(first->MakeFrameForBuffer(
                                                                                    RAMBuffer(KTAVMakeFourCC("NV12"), 64, 16))
                                                                                ->GetDevice()
                                                                                .get()));
}

TEST_F(EngineConversion, TheLastConversionTakesTheHubAlongAndTheNextBuildsANewOne)
{
    const int builds = GetInteropHubForConversionBuildCount();
    auto conversion = MakeConversion();
    // One use reads as state 2 and an empty storage as 0, so the state is not a plain count of
    // uses.
    EXPECT_EQ(UInteropHubStorage::GetState(), 2u);
    conversion.reset();
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
    EXPECT_EQ(UInteropStaticsStorage::GetState(), 0u);

    conversion = MakeConversion();
    // One build for each of the two conversions, as the first hub was gone before the second
    // conversion asked for one.
    EXPECT_EQ(GetInteropHubForConversionBuildCount(), builds + 2);
    EXPECT_EQ(CountEngineLibraries(conversion->GetHub()), 1);
    EXPECT_EQ(CountEngineDevices(conversion->GetHub()), 1);
    EXPECT_TRUE(conversion->MakeFrameForBuffer(RAMBuffer(KTAVMakeFourCC("UYVY"), 64, 16)));
}

TEST_F(EngineConversion, OneSpanModifierServesEveryBuildOfTheStatics)
{
    // The conversion dies at the end of each round and takes the hub and the statics along, so the
    // second round builds the statics again while the modifier has to stay on the list just once.
    // It is counted by address, so other modifiers on the list don't matter.
    for (int round = 0; round < 2; ++round) {
        auto conversion = MakeConversion();
        ASSERT_TRUE(KTAVCoreVideoSpanModifiers::GetInstance());
        int listed = 0;
        for (auto* modifier = CAbstractFrameConversionSpanModifier::GetHead(); modifier; modifier = modifier->GetNext())
            if (modifier == KTAVCoreVideoSpanModifiers::GetInstance())
                ++listed;
        EXPECT_EQ(listed, 1);
    }
}

TEST_F(EngineConversion, TheAliasingSetPreparesAdaptersAndTakesNoDevices)
{
    auto conversion = MakeConversion();
    const auto set = conversion->GetHub()->GetDeviceSet().DynamicCast<CInteropSpawningDeviceSet>();
    const auto aliasing = set->GetParentSet().DynamicCast<CKTAVAliasingDeviceSet>();
    ASSERT_TRUE(aliasing);

    // Its spawning base makes a CPU device when asked directly, but a search
    // without adapter answers nothing, and no device comes from outside.
    const CAbstractFrameSpec cpu(kFrameTypeMemoryBuffer, nullptr, kFrameMapModeReadWrite, kFrameSubtypeDefault);
    // Kept so that the later steps can check that RemoveDevice leaves this very device in place
    // and that the search by adapter finds it.
    const CAbstractFrameDevicePtr made = aliasing->GetDeviceForSpec(cpu, false, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(aliasing->GetDeviceCount(), 1);
    EXPECT_FALSE(aliasing->FindDeviceForSpec(cpu, false));
    EXPECT_FALSE(aliasing->AddDevice(conversion->MakeFrameForBuffer(RAMBuffer(KTAVMakeFourCC("NV12"), 16, 16))->GetDevice()));
    EXPECT_FALSE(aliasing->RemoveDevice(made));
    EXPECT_EQ(aliasing->GetDeviceCount(), 1);
    // A spec on the CPU adapter finds that device after preparing.
    CAbstractFrameSpec onCPU = cpu;
    // The copy differs from cpu in its adapter alone, which shows that the earlier search missed
    // for want of an adapter and not of a device.
    onCPU.SetAdapterID(GetCPUAdapterID());
    EXPECT_EQ(aliasing->FindDeviceForSpec(onCPU, false).get(), made.get());

    const CCountedPtr<CAbstractAdapterID> gpu = GetAdapterIDForGPU(*conversion->GetEngineLibrary(), kRemovableGPUID);
    // Success is 0 here, while a null adapter gives 0x80070057, the platform's code for an invalid
    // argument.
    EXPECT_EQ(aliasing->PrepareAdapter(gpu), 0);
    EXPECT_EQ(aliasing->PrepareAdapter(nullptr), static_cast<AFResult>(0x80070057u));
    // The CPU has no engine GPU: the manager's failure, carried.
    EXPECT_EQ(static_cast<uint32_t>(aliasing->PrepareAdapter(GetCPUAdapterID())) & 0xFFFF0000u, 0x8BFC0000u);
    EXPECT_FALSE(aliasing->GetPreparedDevice());

    // A child is an interop set under the aliasing set.
    const auto child = aliasing->MakeNewDevice(true).DynamicCast<CInteropSpawningDeviceSet>();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetParentSet().get(), static_cast<CAbstractFrameDeviceSet*>(aliasing.get()));

    // Without an engine library in its library set it prepares nothing.
    const CCountedPtr<CKTAVAliasingDeviceSet> bare(new CKTAVAliasingDeviceSet(
        new KTAVFrameConversionSupportFactory(GetConversionLogger()),
        CAbstractLibraryLoaderSetPtr(new CAbstractLibraryLoaderSet(GetConversionLogger())), nullptr));
    // The same gpu adapter was accepted above by the hub's own aliasing set, so the failure here
    // comes from the library set that has no engine library.
    EXPECT_EQ(bare->PrepareAdapter(gpu), static_cast<AFResult>(0x80070057u));
}

// While it lives, the main executable's construction of the engine's
// aliasing set fails as if memory had run out.
class FailingAliasingSetConstruction {
public:
    // The slot is the main executable's registry entry for this constructor signature. It has to
    // be registered before this object is made, because its value is read here to be put back
    // later.
    FailingAliasingSetConstruction()
        : mSlot(List::GetModuleList().FindValueForModule(GetExeModuleID(), false)), mSaved(mSlot->Get())
    {
        // The registry keeps the function as an integer, so the compiler can't check its type at
        // this point: Fail must keep the signature that CrossModuleConstructor calls through the
        // slot.
        mSlot->Set(reinterpret_cast<uintptr_t>(&Fail));
    }
    // Puts the saved function back, so constructions after the scope work again. A copy would
    // restore the slot a second time, possibly over a newer value, hence the deleted copy
    // operations.
    ~FailingAliasingSetConstruction() { mSlot->Set(mSaved); }
    FailingAliasingSetConstruction(const FailingAliasingSetConstruction&) = delete;
    FailingAliasingSetConstruction& operator=(const FailingAliasingSetConstruction&) = delete;

private:
    using List = CrossModuleConstructor<CKTAVAliasingDeviceSet, KTAVFrameConversionSupportFactory*,
                                        const CAbstractLibraryLoaderSetPtr&, CAbstractFrameDeviceSetPtr>;
    // The parameters mirror the type arguments of List: the two passed by value become rvalue
    // references, and the const reference stays as it is.
    static void Fail(CGenericConstructionPars& pars, KTAVFrameConversionSupportFactory*&&,
                     const CAbstractLibraryLoaderSetPtr&, CAbstractFrameDeviceSetPtr&&)
    {
        // Just the result code is set and no object is made, so the code is what tells the caller
        // of the failure.
        pars.resultCode = 0x8007000Eu;
    }

    // Declared before mSaved because members are initialized in this order and mSaved is read
    // through mSlot.
    CAppVarDatum* mSlot;
    uint64_t mSaved;
};

TEST_F(EngineConversion, AHubWhoseAliasingSetCannotBeMadeStillConverts)
{
    std::unique_ptr<KTAVFrameConversion> conversion;
    {
        // The hub is built inside MakeConversion, so the hook is needed for this block alone. It
        // takes effect because the fixture starts with an empty hub storage; a hub already alive
        // would be shared and no aliasing set would be constructed.
        const FailingAliasingSetConstruction failing;
        conversion = MakeConversion();
    }
    // The hub's interop set is made without a parent and finds its devices
    // itself.
    const auto set = conversion->GetHub()->GetDeviceSet().DynamicCast<CInteropSpawningDeviceSet>();
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->GetParentSet());
    EXPECT_FALSE(set->GetNewDevicesFromParentSet());

    // The two sides have different formats, so success needs a real conversion and not just a
    // copy.
    const KTAVVideoBufferPtr input = RAMBuffer(KTAVMakeFourCC("YUY2"), 64, 16);
    const KTAVVideoBufferPtr output = RAMBuffer(KTAVMakeFourCC("NV12"), 64, 16);
    FillPattern(input, 3);
    EXPECT_EQ(Convert(*conversion, input, output, CImageConversionOptions()).GetCode(), KTAVResult::Ok);
}

// Smooth luma and chroma: slow cosines in both directions.
KTAVVideoBufferPtr SmoothNV12(int32_t width, int32_t height)
{
    const KTAVVideoBufferPtr buffer = RAMBuffer(KTAVMakeFourCC("NV12"), width, height);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferWriteLock lock(buffer, &ram);
    uint8_t* luma = ram->GetData();
    // The sum stays between 128 - 100 and 128 + 100, that is 28 to 228, so the cast to a byte
    // never wraps and puts a hard edge into the picture. Rows are taken to lie exactly width bytes
    // apart.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            luma[y * width + x] = static_cast<uint8_t>(
                128 + 80 * std::cos(x * 0.011) * std::cos(y * 0.017) + 20 * std::sin((x + y) * 0.004));
    // The interleaved chroma plane follows the luma directly; at 1920x1080 it starts at byte
    // 2073600. It has half as many rows, each with width / 2 pairs and so again width bytes. Its
    // values stay between 88 and 168.
    uint8_t* chroma = luma + width * height;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            chroma[y * width + 2 * x] = static_cast<uint8_t>(128 + 40 * std::cos(x * 0.013));
            chroma[y * width + 2 * x + 1] = static_cast<uint8_t>(128 + 40 * std::sin(y * 0.019));
        }
    return buffer;
}

TEST_F(EngineConversion, ScalesNV12To720pUYVYAsLanczosDoes)
{
    auto conversion = MakeConversion();
    // A smooth picture has little fine detail to lose at the smaller size, so two Lanczos scalers
    // that differ in rounding should still agree closely.
    const KTAVVideoBufferPtr input = SmoothNV12(1920, 1080);
    const KTAVVideoBufferPtr output = RAMBuffer(KTAVMakeFourCC("UYVY"), 1280, 720);
    CImageConversionOptions options;
    options.mScalingMode = kResampleHigh;
    ASSERT_EQ(Convert(*conversion, input, output, options).GetCode(), KTAVResult::Ok);

    const std::vector<uint8_t> reference =
        KTAVScalerReference(input, KTAVMakeFourCC("UYVY"), 1280, 720, SWS_LANCZOS | SWS_ACCURATE_RND);
    // Cut to the reference's length, so that one index addresses the same sample in both pictures.
    const std::vector<uint8_t> ours = Bytes(output, static_cast<int64_t>(reference.size()));
    double squared = 0;
    int64_t samples = 0;
    // UYVY stores U, Y, V, Y, so the odd bytes are the luma samples; chroma is not measured.
    for (size_t i = 1; i < reference.size(); i += 2, ++samples) {
        const double d = double(ours[i]) - double(reference[i]);
        squared += d * d;
    }
    const double mse = squared / double(samples);
    // Identical pictures have an mse of 0, which would be a division by zero, so they score 99.
    // The limit of 40 dB allows an mse of up to 65025 / 10000, about 6.5, or a typical error of
    // 2.5 levels.
    const double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, 40.0);
}

// The conversion's output against the CPU converter's on the same planes.
void ExpectSameAsDirectConversion(KTAVFrameConversion& conversion, const KTAVVideoBufferPtr& input,
                                  const KTAVVideoBufferPtr& output, const KTAVVideoBufferPtr& direct)
{
    // Runs before the locks below are taken, so the conversion doesn't meet a lock held by this
    // function. A failed ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(Convert(conversion, input, output, CImageConversionOptions()).GetCode(), KTAVResult::Ok);
    const CImageTraits from = MakeImageTraitsForVideoFormat(input->GetVideoFormat());
    const CImageTraits to = MakeImageTraitsForVideoFormat(direct->GetVideoFormat());
    CImageBufferSpec source;
    CImageBufferSpec dest;
    // Assigns the CImageTraits base of the spec alone; the planes are filled in by
    // AssignAdjacentPlanes once the storage is locked.
    static_cast<CImageTraits&>(source) = from;
    static_cast<CImageTraits&>(dest) = to;
    std::shared_ptr<KTAVBufferRAM> in;
    std::shared_ptr<KTAVBufferRAM> out;
    // Both locks last to the end of the function, since source and dest point into the locked
    // storage and out is read again in the final comparison.
    KTAVMediaBufferReadLock readLock(input, &in);
    KTAVMediaBufferWriteLock writeLock(direct, &out);
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(source, in->GetData(), 0));
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(dest, out->GetData(), 0));
    QVBasicConverter converter(nullptr);
    // Here a result above 0 means success, unlike the AFResult of the frame converter, where 0
    // does.
    ASSERT_GT(converter.Convert(source, dest, CImageConversionOptions()), 0);
    const int64_t size = to.GetAdjacentAllocationSize(0);
    // Compares the bytes that the destination format needs and leaves out spare capacity behind
    // them, which a conversion has no reason to write.
    EXPECT_EQ(Bytes(output, size), std::vector<uint8_t>(out->GetData(), out->GetData() + size));
}

TEST_F(EngineConversion, ConvertsAsTheCPUConverterByteForByte)
{
    auto conversion = MakeConversion();
    {
        SCOPED_TRACE("NV12 to BGRA");
        const KTAVVideoBufferPtr input = RAMBuffer(KTAVMakeFourCC("NV12"), 1920, 1080);
        // A varied pattern lets shifted rows or swapped planes show up, which a flat picture would
        // hide.
        FillPattern(input, 1);
        ExpectSameAsDirectConversion(*conversion, input, RAMBuffer(KTAVMakeFourCC("BGRA"), 1920, 1080),
                                     RAMBuffer(KTAVMakeFourCC("BGRA"), 1920, 1080));
    }
    {
        SCOPED_TRACE("YUY2 to NV12");
        const KTAVVideoBufferPtr input = RAMBuffer(KTAVMakeFourCC("YUY2"), 1920, 1080);
        FillPattern(input, 2);
        ExpectSameAsDirectConversion(*conversion, input, RAMBuffer(KTAVMakeFourCC("NV12"), 1920, 1080),
                                     RAMBuffer(KTAVMakeFourCC("NV12"), 1920, 1080));
    }
}

// Engine pictures carry no alpha level; converted to BGRA they come out
// opaque, not transparent.
TEST_F(EngineConversion, YUVPicturesBecomeOpaqueBGRA)
{
    auto conversion = MakeConversion();
    for (const KTAVFourCC from : {KTAVMakeFourCC("I420"), KTAVMakeFourCC("NV12"), KTAVMakeFourCC("UYVY")}) {
        SCOPED_TRACE(from);
        const KTAVVideoBufferPtr input = RAMBuffer(from, 64, 16);
        FillPattern(input, 4);
        const KTAVVideoBufferPtr output = RAMBuffer(KTAVMakeFourCC("BGRA"), 64, 16);
        ASSERT_EQ(Convert(*conversion, input, output, CImageConversionOptions()).GetCode(), KTAVResult::Ok);
        const std::vector<uint8_t> pixels = Bytes(output, 64 * 16 * 4);
        int transparent = 0;
        // Alpha is the fourth byte of a BGRA pixel, so the walk goes 3, 7, 11 and on through all
        // 1024 pixels. Counting first gives one failure with the number of bad pixels instead of
        // one failure for each.
        for (size_t i = 3; i < pixels.size(); i += 4)
            transparent += pixels[i] != 255 ? 1 : 0;
        EXPECT_EQ(transparent, 0);
    }
}

// Both frames are mapped at once only when that changes nothing: frames over
// one buffer would wait on each other, and a picture converted into another
// view of its own storage would be read after it was overwritten.
TEST_F(EngineConversion, FramesOverOneBufferOrOneStorageConvertAsThroughACopy)
{
    auto conversion = MakeConversion();
    {
        SCOPED_TRACE("one buffer on both sides");
        const KTAVVideoBufferPtr buffer = RAMBuffer(KTAVMakeFourCC("YUY2"), 64, 16);
        FillPattern(buffer, 3);
        // YUY2 takes 2 bytes per pixel, 2048 in all. With the same format and size on both sides,
        // the conversion has to leave them as they are.
        const std::vector<uint8_t> before = Bytes(buffer, 64 * 16 * 2);
        ASSERT_EQ(Convert(*conversion, buffer, buffer, CImageConversionOptions()).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(Bytes(buffer, 64 * 16 * 2), before);
    }
    {
        SCOPED_TRACE("YUY2 into an NV12 view of the same storage");
        const KTAVVideoBufferPtr input = RAMBuffer(KTAVMakeFourCC("YUY2"), 64, 16);
        FillPattern(input, 4);
        // The view is given its own format over the same bytes. NV12 needs 64 x 16 x 3 / 2 = 1536
        // bytes, so it fits into the 2048 of the YUY2 picture.
        const KTAVVideoBufferPtr view = KTAVVideoBuffer::ShareStorage(input);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->SetMediaFormat(std::make_shared<KTAVVideoFormat>(Format(KTAVMakeFourCC("NV12"), 64, 16)))
                        .Succeeded());
        // What the conversion must give: the CPU converter's output from a
        // copy of the picture, taken before the storage is overwritten.
        const KTAVVideoBufferPtr copy = RAMBuffer(KTAVMakeFourCC("YUY2"), 64, 16);
        {
            // The inner block releases both locks before copy is locked again below and input is
            // converted.
            std::shared_ptr<KTAVBufferRAM> from;
            std::shared_ptr<KTAVBufferRAM> to;
            KTAVMediaBufferReadLock readLock(input, &from);
            KTAVMediaBufferWriteLock writeLock(copy, &to);
            std::memcpy(to->GetData(), from->GetData(), 64 * 16 * 2);
        }
        const KTAVVideoBufferPtr expected = RAMBuffer(KTAVMakeFourCC("NV12"), 64, 16);
        CImageBufferSpec source;
        CImageBufferSpec dest;
        static_cast<CImageTraits&>(source) = MakeImageTraitsForVideoFormat(copy->GetVideoFormat());
        static_cast<CImageTraits&>(dest) = MakeImageTraitsForVideoFormat(expected->GetVideoFormat());
        {
            // Scoped for the same reason: Bytes locks expected again at the end.
            std::shared_ptr<KTAVBufferRAM> in;
            std::shared_ptr<KTAVBufferRAM> out;
            KTAVMediaBufferReadLock readLock(copy, &in);
            KTAVMediaBufferWriteLock writeLock(expected, &out);
            ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(source, in->GetData(), 0));
            ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(dest, out->GetData(), 0));
            QVBasicConverter converter(nullptr);
            ASSERT_GT(converter.Convert(source, dest, CImageConversionOptions()), 0);
        }
        // This has to come after the copy was taken: once it has run, the shared storage holds the
        // NV12 picture and the YUY2 source is gone.
        ASSERT_EQ(Convert(*conversion, input, view, CImageConversionOptions()).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(Bytes(view, 64 * 16 * 3 / 2), Bytes(expected, 64 * 16 * 3 / 2));
    }
}

}  // namespace

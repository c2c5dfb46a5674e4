/*
 * Checks the text, equality and hash of an Intel adapter id, then the error paths of the CUDA
 * interop classes. The interop tests catch a thrown int and compare it with an exact code whose
 * low part is the driver's error number: 0x8BF400D7 ends in 0xD7, which is the 215 in the logged
 * line. They run on the shared CUDA fixture, whose logger and driver counters show that a failure
 * was reported and that no context was left behind.
 */
#include "portable-core/frames/cuda/CInteropCudaFrameDevice.h"

#include <gtest/gtest.h>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CIntelAdapterID.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/frames/cuda/CInteropAliasedCudaFrame.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"
#include "tests/support/frames/CTestAdapterID.h"

namespace {

using namespace cudatest;

TEST(CIntelAdapterID, ImplementationTextIdentityAndHash)
{
    struct Case {
        int code;
        const char* text;
    };
    // The code is printed as eight hexadecimal digits, so 0x109 gives 00000109, and a code without
    // a name still prints in full.
    const Case cases[] = {{2, "IMPL:HARDWARE Code:00000002"},
                          {0, "IMPL:AUTO Code:00000000"},
                          {8, "IMPL:RUNTIME Code:00000008"},
                          {0x109, "IMPL:<Unknown> Code:00000109"}};
    for (const Case& c : cases) {
        CCountedPtr<CIntelAdapterID> adapter(new CIntelAdapterID(kGPUManufacturerIntel, "iGPU", c.code, nullptr));
        CLogText text;
        adapter->AppendImplementation(text);
        EXPECT_STREQ(text.GetText(), c.text);
        CLogText printed;
        adapter->Print(printed);
        const std::string all = printed.GetText();
        EXPECT_EQ(all.rfind("[IntelAdapter Manuf:", 0), 0u) << all;
        // The tail is the text plus a leading space and a closing bracket, hence its length plus
        // 2.
        EXPECT_EQ(all.substr(all.size() - std::strlen(c.text) - 2), std::string(" ") + c.text + "]") << all;
    }
    // Equality and hash follow the implementation code, not the name: a and b differ in name and
    // match, while a and c share a name and differ.
    CCountedPtr<CIntelAdapterID> a(new CIntelAdapterID(kGPUManufacturerIntel, "one", 2, nullptr));
    CCountedPtr<CIntelAdapterID> b(new CIntelAdapterID(kGPUManufacturerIntel, "two", 2, nullptr));
    CCountedPtr<CIntelAdapterID> c(new CIntelAdapterID(kGPUManufacturerIntel, "one", 3, nullptr));
    // Same manufacturer and name but another class, so a match on those two alone would show here.
    CCountedPtr<CAbstractAdapterID> other(new CTestAdapterID(false, kGPUManufacturerIntel, "one"));
    EXPECT_TRUE(a->IsSameAdapter(b.get()));
    EXPECT_FALSE(a->IsSameAdapter(c.get()));
    EXPECT_FALSE(a->IsSameAdapter(other.get()));
    EXPECT_TRUE(a->IsSameAdapter(a.get()));
    const NoxHash128State ha = a->GetHash();
    const NoxHash128State hb = b->GetHash();
    const NoxHash128State hc = c->GetHash();
    EXPECT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0);
    EXPECT_NE(std::memcmp(&ha, &hc, sizeof ha), 0);
}

using CInteropCudaTest = CudaFixture;

TEST_F(CInteropCudaTest, DetermineContextLogsAndMakesNoContext)
{
    CCudaLibraryPtr library = MakeLibrary();
    CCudaAdapterIDPtr adapter(new CCudaAdapterID(kGPUManufacturerNVIDIA, "x", library, 0, mLogger));
    int handle = 0;
    const CInteropCudaResourceSpec spec{3, &handle};
    int32_t thrown = 0;
    try {
        CInteropCudaFrameDevice::DetermineContext(adapter, spec);
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF400D7));
    char line[200];
    std::snprintf(line, sizeof line, "Cuda error 215 (%s) creating interop context for external device 3/%p.",
                  CudaResultName(215), static_cast<void*>(&handle));
    EXPECT_EQ(mLogger->CountLines(5, line), 1u);

    // The constructor must fail with the same code as the direct call, so thrown is reset first or
    // the old value would pass.
    thrown = 0;
    try {
        CCountedPtr<CInteropCudaFrameDevice> device(new CInteropCudaFrameDevice(adapter, spec));
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF400D7));
    EXPECT_EQ(mSim.Counters().liveContexts, 0);
}

TEST_F(CInteropCudaTest, DetermineContextWithoutAnAdapterIsNoDevice)
{
    // An adapter id with ordinal -1 cannot be made, so no adapter stands for it.
    int32_t thrown = 0;
    try {
        CInteropCudaFrameDevice::DetermineContext(nullptr, {1, nullptr});
    } catch (int code) {
        thrown = code;
    }
    // The low part 0x64 is 100, CUDA's no-device error.
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF40064));
    EXPECT_EQ(mSim.Counters().liveContexts, 0);
}

TEST_F(CInteropCudaTest, AliasedFrameOfNoSourceThrowsTheUnknownCode)
{
    int32_t thrown = 0;
    try {
        CCountedPtr<CInteropAliasedCudaFrame> frame(
            new CInteropAliasedCudaFrame(nullptr, CAbstractFrameLockedPtr(), nullptr));
    } catch (int code) {
        thrown = code;
    }
    // The low part 0x3E7 is 999, CUDA's unknown error.
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF403E7));
}

}  // namespace

/*
 * Checks which frame store a managed conversion ends up with for each store type, and what happens
 * when the destination is changed or no store can be had. The fixture's hub supplies the
 * converter, whose shared store is compared by pointer with the one the conversion holds. A
 * capturing logger lets the failing case be recognised by its message.
 */
#include "portable-core/frames/conversion/CManagedFrameConversion.h"

#include <gtest/gtest.h>

#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/FrameTestSpecs.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using Managed = CManagedFrameConversion;

class ManagedConversion : public ::testing::Test {
protected:
    // The adapter is set because the converter's shared store depends on it: the same kind of spec
    // without one yields no temporary store in EdgeCases.
    CAbstractFrameSpec CPUSpec(int32_t width = 64) const
    {
        CAbstractFrameSpec spec = MakeTestSpec(kFrameTypeMemoryBuffer, kBGRA, width);
        spec.SetAdapterID(GetCPUAdapterID());
        return spec;
    }

    CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger()};
    // Declared after mLogger because members are initialised in declaration order and the hub
    // takes the logger.
    CTestCPUHubPtr mHub{new CTestCPUHub(mLogger)};
};

TEST_F(ManagedConversion, ChoosesItsDestinationStore)
{
    // The temporary store is the converter's own for the frame description.
    Managed temporary(mHub, CPUSpec(), Managed::kStoreTemporary, kFrameAliasModeBlit, kFrameOpModeAssign, nullptr,
                      nullptr, CImageConversionOptions());
    EXPECT_EQ(temporary.GetConverter(), mHub->GetConverter());
    EXPECT_EQ(temporary.GetStoreType(), Managed::kStoreTemporary);
    const CAbstractFrameStorePtr* shared = mHub->GetConverter()->GetFrameStore(CPUSpec(), nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(temporary.GetDest().mStore, *shared);

    // An own store is made for the conversion alone.
    Managed own(mHub, CPUSpec(), Managed::kStoreOwn, kFrameAliasModeBlit, kFrameOpModeAssign, nullptr, nullptr,
                CImageConversionOptions());
    ASSERT_NE(own.GetDest().mStore, nullptr);
    EXPECT_NE(own.GetDest().mStore, *shared);

    // A new spec makes a new own store; type 0 keeps the kind.
    const CAbstractFrameStorePtr first = own.GetDest().mStore;
    own.UpdateDest(CPUSpec(128), Managed::kStoreNotChosen, kFrameAliasModeNone, kFrameOpModeNone, nullptr, nullptr);
    // Holding the old store in first keeps it alive, so a new store cannot appear at the same
    // address and make this comparison fail by chance.
    EXPECT_NE(own.GetDest().mStore, first);
    EXPECT_TRUE(own.GetDest().mStore->GetSpec().IsEqual(CPUSpec(128)));
    EXPECT_EQ(own.GetStoreType(), Managed::kStoreOwn);
}

TEST_F(ManagedConversion, EdgeCases)
{
    // A caller's store stays when the type is not given.
    const CAbstractFrameStorePtr* given = mHub->GetConverter()->GetFrameStore(CPUSpec(), nullptr);
    ASSERT_NE(given, nullptr);
    Managed caller(mHub, CPUSpec(), Managed::kStoreGiven, kFrameAliasModeBlit, kFrameOpModeAssign, *given, nullptr,
                   CImageConversionOptions());
    // The null store passed here does not replace the given one, because the type is left
    // unchosen.
    caller.ChangeDestFrameStore(Managed::kStoreNotChosen, nullptr);
    EXPECT_EQ(caller.GetDest().mStore, *given);
    EXPECT_EQ(caller.GetStoreType(), Managed::kStoreGiven);

    // No store for the default spec.
    Managed empty(mHub, CAbstractFrameSpec(), Managed::kStoreOwn, kFrameAliasModeBlit, kFrameOpModeAssign, nullptr,
                  nullptr, CImageConversionOptions());
    EXPECT_EQ(empty.GetDest().mStore, nullptr);

    // A spec without adapter has no shared temporary store.
    Managed noAdapter(mHub, MakeTestSpec(kFrameTypeMemoryBuffer, kBGRA), Managed::kStoreTemporary, kFrameAliasModeBlit,
                      kFrameOpModeAssign, nullptr, nullptr, CImageConversionOptions());
    EXPECT_EQ(noAdapter.GetDest().mStore, nullptr);
    // Exactly one line is expected, so the own store that stayed null for the default spec must
    // not log this message as well.
    EXPECT_EQ(mLogger->CountLines(5, "Cannot obtain temp frame store!"), 1u);
}

} // namespace

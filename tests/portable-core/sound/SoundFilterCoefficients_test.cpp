// The float and double coefficient tables of the sound resamplers and their
// shared cache.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "portable-core/base/NoxResult.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"

namespace {

using FloatTable = TSpeccedConstant<TResamplingFilterCoefficients<float>>;
using DoubleTable = TSpeccedConstant<TResamplingFilterCoefficients<double>>;

template <class Table>
void ExpectRowsSumToOne(const CResamplingFilterSpec& spec, double tolerance)
{
    const auto table = Table::Get(spec);
    for (int p = 0; p < table->mPhaseCount; ++p) {
        double sum = 0;
        for (int k = 0; k < table->mTapCount; ++k)
            sum += table->GetPhase(p)[k];
        EXPECT_NEAR(sum, 1.0, tolerance) << "phase " << p;
    }
}

TEST(SoundFilterCoefficients, EveryRowSumsToOne)
{
    for (WindowFunction w : {&HannWindow, &HammingWindow, &BlackmanWindow, &RectangularWindow}) {
        ExpectRowsSumToOne<FloatTable>({w, 160, 147, 48}, 1e-5);
        ExpectRowsSumToOne<DoubleTable>({w, 147, 160, 120}, 1e-12);
    }
}

TEST(SoundFilterCoefficients, BlackmanUnitRatioIsAnImpulseAtTapThree)
{
    const auto f = FloatTable::Get({&BlackmanWindow, 1, 1, 8});
    const auto d = DoubleTable::Get({&BlackmanWindow, 1, 1, 8});
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(f->GetPhase(0)[k], k == 3 ? 1.0 : 0.0, 1e-6) << k;
        EXPECT_NEAR(d->GetPhase(0)[k], k == 3 ? 1.0 : 0.0, 1e-12) << k;
    }
    EXPECT_NEAR(d->mPhaseSums[0], 1.0, 1e-12);
}

TEST(SoundFilterCoefficients, FloatAndDoubleAreSeparateConstants)
{
    const CResamplingFilterSpec spec{&BlackmanWindow, 160, 147, 120};
    const auto f = FloatTable::Get(spec);
    EXPECT_EQ(f.get(), FloatTable::Get(spec).get());
    EXPECT_NE(static_cast<const void*>(f.get()), static_cast<const void*>(DoubleTable::Get(spec).get()));
    EXPECT_NE(f.get(), FloatTable::Get({&HannWindow, 160, 147, 120}).get());
    EXPECT_EQ(f->mPhaseCount, 160);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f->mTable) % 16, 0u);
}

// Without its lock word the cache runs unlocked: the constant is built and
// kept as with the lock.
TEST(SoundFilterCoefficients, GetRunsUnlockedWithoutItsLock)
{
    CAppVarDatum* slot = FloatTable::sLock_apv.GetValueSlot();
    const uint64_t saved = slot->Get();
    slot->SetPointer(nullptr);
    CCountedPtr<FloatTable> made;
    EXPECT_NO_THROW(made = FloatTable::Get({&HannWindow, 3, 2, 16}));
    slot->Set(saved);
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->mPhaseCount, 3);
    EXPECT_EQ(FloatTable::Get({&HannWindow, 3, 2, 16}).get(), made.get());
}

// In a child process: the tables of both caches, then the last release of
// one variable; exits 0 when both caches still hold their tables.
[[noreturn]] void ReleaseAndLookAgain(CAppVarHandle* handle)
{
    const CResamplingFilterSpec spec{&HammingWindow, 5, 4, 12};
    const CCountedPtr<FloatTable> narrow = FloatTable::Get(spec);
    const CCountedPtr<DoubleTable> wide = DoubleTable::Get(spec);
    FloatTable::Cache* narrowCache = FloatTable::GetCache();
    DoubleTable::Cache* wideCache = DoubleTable::GetCache();
    handle->Release();
    const bool kept = narrowCache->Find(spec).get() == narrow.get() && wideCache->Find(spec).get() == wide.get();
    std::_Exit(kept ? 0 : 1);
}

// The cache outlives the last release of its variable (at exit): the tables
// in it stay where they were.
TEST(SoundFilterCoefficients, TheCacheIsKeptAfterItsVariableGoes)
{
    for (CAppVarHandle* handle : {&FloatTable::sHashTable_apv, &DoubleTable::sHashTable_apv})
        EXPECT_EXIT(ReleaseAndLookAgain(handle), testing::ExitedWithCode(0), "");
}

}  // namespace

/*
 * Checks a cache of shared, reference-counted constants keyed by a spec, with resampling filter
 * tables as the constants. Get looks a spec up, builds the table on a miss and returns a counted
 * pointer, while the cache keeps a reference of its own. Each constant type has separate static
 * state: a lock word, a cache and the two handles that lead to them. The tests share that state
 * within one process, so they compare counts before and after a call and not against fixed
 * numbers.
 */
#include "portable-core/imageconversion/TSpeccedConstant.h"

#include <gtest/gtest.h>

#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"

namespace {

using ShortCache = TSpeccedConstant<TResamplingFilterCoefficients<short>>;
using FloatCache = TSpeccedConstant<TResamplingFilterCoefficients<float>>;
using DoubleCache = TSpeccedConstant<TResamplingFilterCoefficients<double>>;

TEST(TSpeccedConstant, EachConstantTypeHasItsOwnLockAndCachePointer)
{
    CAppVarHandle* locks[] = {&ShortCache::sLock_apv, &FloatCache::sLock_apv, &DoubleCache::sLock_apv};
    CAppVarHandle* tables[] = {&ShortCache::sHashTable_apv, &FloatCache::sHashTable_apv,
                               &DoubleCache::sHashTable_apv};
    // The key texts are the same for all three types, so the signature alone tells the entries
    // apart. The blank before each closing quote is part of the string that EXPECT_STREQ compares.
    const char* signatures[] = {"TResamplingFilterCoefficients<short> ", "TResamplingFilterCoefficients<float> ",
                                "TResamplingFilterCoefficients<double> "};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(locks[i]->HasEntry());
        ASSERT_TRUE(tables[i]->HasEntry());
        EXPECT_STREQ(locks[i]->GetEntry()->key, "TSpeccedConstant<CONSTANT>::sLock_apv");
        EXPECT_STREQ(tables[i]->GetEntry()->key, "TSpeccedConstant<CONSTANT>::sHashTable_apv");
        EXPECT_STREQ(locks[i]->GetEntry()->signature, signatures[i]);
        EXPECT_STREQ(tables[i]->GetEntry()->signature, signatures[i]);
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(locks[i]->GetEntry(), locks[j]->GetEntry());
            EXPECT_NE(tables[i]->GetEntry(), tables[j]->GetEntry());
        }
    }
}

TEST(TSpeccedConstant, LockIsAFreeWordOfItsOwn)
{
    ASSERT_NE(ShortCache::GetLockWord(), nullptr);
    EXPECT_EQ(*ShortCache::GetLockWord(), 0);
    EXPECT_NE(ShortCache::GetLockWord(), FloatCache::GetLockWord());
}

TEST(TSpeccedConstant, EqualSpecsGiveOneConstantBuiltOnce)
{
    const CResamplingFilterSpec spec{&HannWindow, 2, 3, 8};
    const CCountedPtr<ShortCache> first = ShortCache::Get(spec);
    ASSERT_TRUE(first);
    ASSERT_NE(ShortCache::GetCache(), nullptr);
    // Read after the first Get, so an entry added for this spec is already counted and a second
    // one would change the number.
    const int32_t count = ShortCache::GetCache()->GetCount();
    const CCountedPtr<ShortCache> second = ShortCache::Get(spec);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(ShortCache::GetCache()->GetCount(), count);
    // Callers and the cache hold it.
    EXPECT_GE(first->GetRefCount(), 3);
    EXPECT_EQ(first->GetPhase(1)[0], TResamplingFilterCoefficients<short>(spec).GetPhase(1)[0]);
}

TEST(TSpeccedConstant, SpecsDifferingOnlyInTheWindowGiveOthers)
{
    const CCountedPtr<ShortCache> hann = ShortCache::Get({&HannWindow, 5, 7, 4});
    const CCountedPtr<ShortCache> hamming = ShortCache::Get({&HammingWindow, 5, 7, 4});
    EXPECT_NE(hann.get(), hamming.get());
    EXPECT_EQ(hamming->mWindow, &HammingWindow);
}

TEST(TSpeccedConstant, FloatAndDoubleTablesLiveInSeparateCaches)
{
    const CResamplingFilterSpec spec{&HannWindow, 160, 147, 12};
    const CCountedPtr<FloatCache> narrow = FloatCache::Get(spec);
    const CCountedPtr<DoubleCache> wide = DoubleCache::Get(spec);
    ASSERT_NE(static_cast<void*>(FloatCache::GetCache()), static_cast<void*>(DoubleCache::GetCache()));
    EXPECT_TRUE(FloatCache::GetCache()->Find(spec));
    EXPECT_TRUE(DoubleCache::GetCache()->Find(spec));
    // The float weight must equal the double weight rounded once to float, so a table computed in
    // float throughout could fail here.
    EXPECT_EQ(narrow->GetPhase(0)[5], static_cast<float>(wide->GetPhase(0)[5]));
}

double ZeroWindow(double) { return 0; }

TEST(TSpeccedConstant, RefusedSpecLeavesTheCacheAsItWas)
{
    const CResamplingFilterSpec spec{&ZeroWindow, 3, 3, 4};
    // A good spec goes in first, so that there is a cache to count and search even when this test
    // runs alone.
    ShortCache::Get({&HannWindow, 1, 1, 2});
    const int32_t count = ShortCache::GetCache()->GetCount();
    EXPECT_THROW(ShortCache::Get(spec), int);
    EXPECT_EQ(ShortCache::GetCache()->GetCount(), count);
    EXPECT_FALSE(ShortCache::GetCache()->Find(spec));
    // The lock was let go on the way out.
    EXPECT_EQ(*ShortCache::GetLockWord(), 0);
}

}  // namespace

#include "portable-core/imageconversion/TSpeccedConstant.h"

#include <gtest/gtest.h>

#include <cstring>

template <class T>
class TResamplingFilterCoefficients;

namespace {

using ShortCache = TSpeccedConstant<TResamplingFilterCoefficients<short>>;
using FloatCache = TSpeccedConstant<TResamplingFilterCoefficients<float>>;
using DoubleCache = TSpeccedConstant<TResamplingFilterCoefficients<double>>;

TEST(TSpeccedConstant, EachConstantTypeHasItsOwnLockAndCachePointer)
{
    CAppVarHandle* locks[] = {&ShortCache::sLock_apv, &FloatCache::sLock_apv, &DoubleCache::sLock_apv};
    CAppVarHandle* tables[] = {&ShortCache::sHashTable_apv, &FloatCache::sHashTable_apv,
                               &DoubleCache::sHashTable_apv};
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

TEST(TSpeccedConstant, LockStartsFreeAndCachePointerNull)
{
    ASSERT_NE(ShortCache::GetLockWord(), nullptr);
    EXPECT_EQ(*ShortCache::GetLockWord(), 0);
    EXPECT_EQ(ShortCache::GetHashTableSlot().Get(), 0u);
    EXPECT_NE(ShortCache::GetLockWord(), FloatCache::GetLockWord());
}

} // namespace

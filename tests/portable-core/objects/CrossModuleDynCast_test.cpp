#include "portable-core/objects/CrossModuleDynCast.h"

#include <gtest/gtest.h>

#include "tests/portable-core/objects/crossmodule/CrossModuleTestClasses.h"

namespace {

TEST(CrossModuleDynCast, LocalCast)
{
    CCountedPtr<CTestDerived> derived(new CTestDerived);
    CCountedPtr<CTestUnrelated> unrelated(new CTestUnrelated);
    EXPECT_EQ(CrossModuleDynCast<CTestBase>::LocalDynCast(nullptr), nullptr);
    EXPECT_EQ(CrossModuleDynCast<CTestBase>::LocalDynCast(derived.get()), static_cast<CTestBase*>(derived.get()));
    EXPECT_EQ(CrossModuleDynCast<CTestBase>::LocalDynCast(unrelated.get()), nullptr);
    EXPECT_EQ(CrossModuleDynCast<CTestBase>::_GetExeDynCast(), &CrossModuleDynCast<CTestBase>::LocalDynCast);
}

TEST(CrossModuleDynCast, CountedCastTakesItsOwnReference)
{
    CCountedPtr<CCountedObject> object(new CTestDerived);
    EXPECT_EQ(object->GetRefCount(), 1);
    CCountedPtr<CTestBase> base = object.DynamicCast<CTestBase>();
    ASSERT_TRUE(base);
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_TRUE(object);  // the source is unchanged
    EXPECT_FALSE(object.DynamicCast<CTestUnrelated>());
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_FALSE(CCountedPtr<CCountedObject>().DynamicCast<CTestBase>());

    const CAppVarEntry* entry = CrossModuleDynCast<CTestBase>::GetModuleList().GetHandle().GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->key, "@DC");
    EXPECT_STREQ(entry->signature, "CTestBase");
}

}  // namespace

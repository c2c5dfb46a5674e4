/*
 * Exercises the library set as an ordered, duplicate-free list and as a lookup by frame type.
 * Lookups go through FindLibraryForType, which returns the earliest match. FindOrLoadLibrary adds
 * a loading step that finds nothing in the base set and that CTestLoaderLibrarySet supplies and
 * counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/core/CAbstractFrameLibrarySet.h"
#include "tests/support/frames/CTestLoaderLibrarySet.h"

namespace {

TEST(CAbstractFrameLibrarySetTest, ListOperationsKeepOrder)
{
    CAbstractFrameLibrarySetPtr set(new CAbstractFrameLibrarySet());
    const CAbstractFrameLibraryPtr a(new CTestFrameLibrary(kFrameTypeMetal, "a"));
    const CAbstractFrameLibraryPtr b(new CTestFrameLibrary(kFrameTypeCuda, "b"));
    const CAbstractFrameLibraryPtr c(new CTestFrameLibrary(kFrameTypeMetal, "c"));

    EXPECT_FALSE(set->AddLibrary(nullptr));
    EXPECT_TRUE(set->AddLibrary(a));
    // Adding a library that is already present succeeds without a second entry, so the count below
    // is 3 after four successful adds.
    EXPECT_TRUE(set->AddLibrary(a));
    EXPECT_TRUE(set->AddLibrary(b));
    EXPECT_TRUE(set->AddLibrary(c));
    EXPECT_EQ(set->GetLibraryCount(), 3);
    EXPECT_EQ(set->FindLibraryForType(kFrameTypeMetal, kFrameSubtypeDefault), a);
    // Asking for the Any subtype is no wildcard here: it matches neither Metal library.
    EXPECT_FALSE(set->FindLibraryForType(kFrameTypeMetal, kFrameSubtypeAny));

    EXPECT_TRUE(set->RemoveLibrary(a));
    EXPECT_FALSE(set->RemoveLibrary(a));
    // Removal closes the gap: b moves from index 1 to 0 and c from 2 to 1, while indices past
    // either end answer null.
    EXPECT_EQ(set->GetLibrary(0), b);
    EXPECT_EQ(set->GetLibrary(1), c);
    EXPECT_FALSE(set->GetLibrary(2));
    EXPECT_FALSE(set->GetLibrary(-1));
    EXPECT_EQ(set->IndexOfLibrary(c), 1);
    EXPECT_EQ(set->IndexOfLibrary(a), -1);
    EXPECT_EQ(set->FindLibraryForType(kFrameTypeMetal, kFrameSubtypeDefault), c);

    // The base set loads nothing.
    EXPECT_FALSE(set->FindOrLoadLibrary(kFrameTypeCoreVideo, kFrameSubtypeDefault));
    EXPECT_EQ(set->GetLibraryCount(), 2);
}

TEST(CAbstractFrameLibrarySetTest, FindOrLoadLoadsAMissingLibraryOnce)
{
    CCountedPtr<CTestLoaderLibrarySet> set(new CTestLoaderLibrarySet());
    const CAbstractFrameLibraryPtr first = set->FindOrLoadLibrary(kFrameTypeMetal, kFrameSubtypeDefault);
    ASSERT_TRUE(first);
    // The repeated request is answered from the set, so mLoads stays at 1.
    EXPECT_EQ(set->FindOrLoadLibrary(kFrameTypeMetal, kFrameSubtypeDefault), first);
    EXPECT_EQ(set->FindLibraryForType(kFrameTypeMetal, kFrameSubtypeDefault), first);
    EXPECT_EQ(set->mLoads.load(), 1);
    // A type that cannot be loaded yields null and leaves no empty entry behind.
    EXPECT_FALSE(set->FindOrLoadLibrary(kFrameTypeInvalid, kFrameSubtypeDefault));
    EXPECT_EQ(set->GetLibraryCount(), 1);
}

TEST(CAbstractFrameLibrarySetTest, PrintsEntriesWithIndices)
{
    CAbstractFrameLibrarySetPtr set(new CAbstractFrameLibrarySet());
    CLogText empty;
    set->Print(empty);
    EXPECT_STREQ(empty.GetText(), "[]");

    const CAbstractFrameLibraryPtr a(new CTestFrameLibrary(kFrameTypeMetal, "a"));
    const CAbstractFrameLibraryPtr b(new CTestFrameLibrary(kFrameTypeCuda, "b"));
    set->AddLibrary(a);
    set->AddLibrary(b);
    CLogText aText, bText, text;
    a->Print(aText);
    b->Print(bText);
    set->Print(text);
    // Expected text is assembled from each library's own Print output, which pins just the
    // brackets, the index prefixes and the single space between entries.
    EXPECT_EQ(std::string(text.GetText()), std::string("[0:") + aText.GetText() + " 1:" + bText.GetText() + "]");
}

}  // namespace

/*
 * Checks the graph of which smart folder names which other, and the transitive closure computed
 * from it. AddReference and the remove calls edit the direct references, while GetDependents
 * answers from the closure and builds it when it is out of date. A cycle makes that build fail
 * until a reference on it is taken away. Folders can be removed when nothing outside the removed
 * set still names them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/recording/KTAVSmartFolderDependencyIndex.h"

namespace {

using Names = std::set<std::string>;

// The set starts with a stale name, so GetDependents has to replace the contents and not just add
// to them.
Names Dependents(KTAVSmartFolderDependencyIndex& index, const std::string& folder)
{
    Names out = {"stale"};
    EXPECT_EQ(index.GetDependents(folder, out).GetCode(), KTAVResult::Ok) << folder;
    return out;
}

TEST(KTAVSmartFolderDependencyIndexTest, DependentsIncludeIndirectReferences)
{
    KTAVSmartFolderDependencyIndex index;
    // The first folder names the second, so A depends on B. With B naming C, a change to C reaches
    // both A and B.
    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    ASSERT_EQ(index.AddReference("B", "C").GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Dependents(index, "C"), Names({"A", "B"}));
    EXPECT_EQ(Dependents(index, "B"), Names({"A"}));
    EXPECT_EQ(Dependents(index, "A"), Names());
    EXPECT_EQ(Dependents(index, "unknown"), Names());
}

TEST(KTAVSmartFolderDependencyIndexTest, SelfReferenceIsRefusedAndRepeatedReferenceKeepsTheClosure)
{
    KTAVSmartFolderDependencyIndex index;
    EXPECT_EQ(index.AddReference("A", "A").GetCode(), KTAVResult::ErrInvalidParameter);
    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    // Adding a reference just marks the closure as out of date; the next GetDependents rebuilds
    // it.
    EXPECT_FALSE(index.IsClosureValid());
    Dependents(index, "B");
    EXPECT_TRUE(index.IsClosureValid());
    // The reference is already there, so the graph is unchanged and the closure stays valid.
    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(index.IsClosureValid());
    ASSERT_EQ(index.AddReference("C", "B").GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(index.IsClosureValid());
    EXPECT_EQ(Dependents(index, "B"), Names({"A", "C"}));
}

TEST(KTAVSmartFolderDependencyIndexTest, CycleFailsEveryAskUntilItIsBroken)
{
    KTAVSmartFolderDependencyIndex index;
    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    ASSERT_EQ(index.AddReference("B", "C").GetCode(), KTAVResult::Ok);
    ASSERT_EQ(index.AddReference("C", "A").GetCode(), KTAVResult::Ok);
    // A is asked twice, at the start and at the end, to show that a failed build is not taken for
    // a finished one later.
    for (const char* folder : {"A", "B", "C", "A"}) {
        Names out = {"untouched"};
        EXPECT_EQ(index.GetDependents(folder, out).GetCode(), KTAVResult::ErrInvalidState) << folder;
        EXPECT_EQ(out, Names({"untouched"}));
        EXPECT_FALSE(index.IsClosureValid());
    }
    // Dropping C's reference to A leaves the chain A to B to C, which has no cycle.
    EXPECT_TRUE(index.RemoveReferencesFrom("C"));
    EXPECT_EQ(Dependents(index, "C"), Names({"A", "B"}));
}

TEST(KTAVSmartFolderDependencyIndexTest, FolderIsRemovedOnlyWithEverythingThatDependsOnIt)
{
    KTAVSmartFolderDependencyIndex index;
    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    // A still names B, so the call is refused and, as the next check shows, the reference
    // survives.
    EXPECT_EQ(index.RemoveFolders({"B"}).GetCode(), KTAVResult::ErrInvalidOperation);
    EXPECT_EQ(Dependents(index, "B"), Names({"A"}));
    // Removing A also takes its own reference to B with it, which leaves B without dependents.
    EXPECT_EQ(index.RemoveFolders({"A"}).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Dependents(index, "B"), Names());

    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    ASSERT_EQ(index.AddReference("X", "A").GetCode(), KTAVResult::Ok);
    EXPECT_EQ(index.RemoveFolder("B").GetCode(), KTAVResult::ErrInvalidOperation);
    EXPECT_EQ(index.RemoveFolders({"A", "B"}).GetCode(), KTAVResult::ErrInvalidOperation);  // X names A
    EXPECT_EQ(index.RemoveFolders({"A", "B", "X"}).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Dependents(index, "B"), Names());
    EXPECT_EQ(Dependents(index, "A"), Names());
}

TEST(KTAVSmartFolderDependencyIndexTest, RemovingTheOnlyReferenceDropsTheEntry)
{
    KTAVSmartFolderDependencyIndex index;
    ASSERT_EQ(index.AddReference("A", "B").GetCode(), KTAVResult::Ok);
    // B is named by A but names nothing itself, so there is no reference to remove and the result
    // is false.
    EXPECT_FALSE(index.RemoveReferencesFrom("B"));
    EXPECT_TRUE(index.RemoveReferencesFrom("A"));
    EXPECT_FALSE(index.RemoveReferencesFrom("A"));
    // Nothing references B any more, so B goes alone.
    EXPECT_EQ(Dependents(index, "B"), Names());
    EXPECT_EQ(index.RemoveFolder("B").GetCode(), KTAVResult::Ok);
}

}  // namespace

/*
 * Checks the store that keeps, under a folder name, a query text and a compiled filter as two
 * separate entries. The tests write through SetQuery and StoreFilter and read back through
 * FindQuery and FindFilter, which report ErrNotFound for a missing half. The order of writes
 * matters: a new query discards the filter stored before it, so a filter has to be stored after
 * its query. Remove takes away both halves at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/recording/KTAVSmartFolderDefinitions.h"

namespace {

class DummyFilter : public KTAVSmartFolderFilterBase {
public:
    KTAVResult Evaluate(const KTAV_Recording::KTAVRecordingMetaData&, const std::weak_ptr<KTAVSmartFolderManager>&,
                        bool& match) const override
    {
        match = true;
        return KTAVResult(KTAVResult::Ok);
    }
};

TEST(KTAVSmartFolderDefinitionsTest, SetQueryDropsTheCompiledFilterUntilStoredAgain)
{
    KTAVSmartFolderDefinitions definitions;
    const auto filter = std::make_shared<DummyFilter>();
    definitions.SetQuery("Recent", "date > 7");
    definitions.StoreFilter("Recent", filter);
    std::shared_ptr<KTAVSmartFolderFilterBase> out;
    ASSERT_EQ(definitions.FindFilter("Recent", out).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(out, filter);

    definitions.SetQuery("Recent", "date > 1");
    // Starts out non-null, so a failed lookup that cleared its output would show.
    std::shared_ptr<KTAVSmartFolderFilterBase> after = filter;
    EXPECT_EQ(definitions.FindFilter("Recent", after).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(after, filter);  // left unchanged
    std::string query;
    ASSERT_EQ(definitions.FindQuery("Recent", query).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(query, "date > 1");

    // A second object, so the pointer comparison below tells the new filter from the dropped one.
    const auto recompiled = std::make_shared<DummyFilter>();
    definitions.StoreFilter("Recent", recompiled);
    ASSERT_EQ(definitions.FindFilter("Recent", out).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(out, recompiled);
}

TEST(KTAVSmartFolderDefinitionsTest, StoreFilterAloneGivesNoQuery)
{
    KTAVSmartFolderDefinitions definitions;
    definitions.StoreFilter("Only", std::make_shared<DummyFilter>());
    // The preset text shows that a failed FindQuery leaves its output alone.
    std::string query = "kept";
    EXPECT_EQ(definitions.FindQuery("Only", query).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(query, "kept");
    std::shared_ptr<KTAVSmartFolderFilterBase> out;
    EXPECT_EQ(definitions.FindFilter("Only", out).GetCode(), KTAVResult::Ok);
}

TEST(KTAVSmartFolderDefinitionsTest, RemoveDropsBothAndIgnoresUnknownNames)
{
    KTAVSmartFolderDefinitions definitions;
    const auto filter = std::make_shared<DummyFilter>();
    definitions.SetQuery("A", "q");
    definitions.StoreFilter("A", filter);
    definitions.SetQuery("B", "r");

    // Removing a name that was never stored must leave A and B as they are, which the next three
    // lookups confirm.
    definitions.Remove("Unknown");
    std::string query;
    std::shared_ptr<KTAVSmartFolderFilterBase> out;
    EXPECT_EQ(definitions.FindQuery("A", query).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(definitions.FindFilter("A", out).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(definitions.FindQuery("B", query).GetCode(), KTAVResult::Ok);

    definitions.Remove("A");
    EXPECT_EQ(definitions.FindQuery("A", query).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(definitions.FindFilter("A", out).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(definitions.FindQuery("B", query).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(query, "r");
    // Names are compared byte by byte.
    EXPECT_EQ(definitions.FindQuery("b", query).GetCode(), KTAVResult::ErrNotFound);
}

}  // namespace

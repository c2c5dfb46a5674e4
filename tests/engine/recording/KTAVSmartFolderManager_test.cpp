/*
 * Drives the smart folder manager from end to end: queries go in as text, are compiled into
 * filters, and are evaluated against recordings built in memory. The tests cover references
 * between folders, refused removals and cycles, and the result cache, which has to forget answers
 * when a query they rest on changes. The last test sets about thirty queries against hand-written
 * predicates over a generated library. The fixture gives each test a manager of its own, so no
 * folder or cached result carries over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/recording/KTAVSmartFolderFilterBase.h"
#include "engine/recording/KTAVSmartFolderManager.h"

namespace {

using KTAV_Recording::KTAVRecordingMetaData;
using Names = std::set<std::string>;

// The file location is derived from the title, so two calls with the same title and date give
// equal metadata.
KTAVRecordingMetaData Recording(const std::string& title, int64_t created = 1000)
{
    KTAVRecordingMetaData metadata;
    metadata.mContent.mTitle = title;
    metadata.mFile.mCreationDate = created;
    metadata.mFile.mOriginalLocation = "/recordings/" + title + ".mp4";
    return metadata;
}

class KTAVSmartFolderManagerTest : public ::testing::Test {
protected:
    // ASSERT_EQ returns from this helper alone. When a query is refused, the test is marked as
    // failed but goes on with its next line.
    void Set(const std::string& folder, const std::string& query)
    {
        ASSERT_EQ(mManager->SetSmartFolderQuery(folder, query).GetCode(), KTAVResult::Ok) << folder;
    }
    // Hands back the result code for tests that expect a failure. The overload below is for
    // evaluations that must succeed and returns the match itself.
    int32_t Matches(const std::string& folder, const KTAVRecordingMetaData& recording, bool& match)
    {
        return mManager->MatchesSmartFolder(folder, recording, match).GetCode();
    }
    bool Matches(const std::string& folder, const KTAVRecordingMetaData& recording)
    {
        bool match = false;
        EXPECT_EQ(Matches(folder, recording, match), KTAVResult::Ok) << folder;
        return match;
    }

    // GoogleTest constructs the fixture anew for each test, so this initializer runs once per
    // test.
    std::shared_ptr<KTAVSmartFolderManager> mManager = KTAVSmartFolderManager::Create();
};

TEST_F(KTAVSmartFolderManagerTest, QueryThatDoesNotParseStaysStoredAsText)
{
    // Storing and compiling happen in one call. The compile fails, yet the text is kept, as the
    // FindQuery below shows.
    EXPECT_EQ(mManager->SetSmartFolderQuery("F", "(ContentTitle").GetCode(), -17);
    std::string query;
    ASSERT_EQ(mManager->FindQuery("F", query).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(query, "(ContentTitle");
    std::shared_ptr<KTAVSmartFolderFilterBase> filter;
    EXPECT_EQ(mManager->FindFilter("F", filter).GetCode(), KTAVResult::ErrNotFound);
    bool match = false;
    // A folder whose text does not parse reports the parse code again on evaluation, which tells
    // it apart from the unknown folder on the next line.
    EXPECT_EQ(Matches("F", Recording("a"), match), -17);
    EXPECT_EQ(Matches("nothing", Recording("a"), match), KTAVResult::ErrNotFound);
}

TEST_F(KTAVSmartFolderManagerTest, ReferencesFollowTheOtherFolder)
{
    Set("Boss", "(ContentTitle Contains \"boss\")");
    Set("Bosses", "(RECORDING MATCHES \"Boss\")");
    Set("Others", "(RECORDING DOES_NOT_MATCH \"Boss\")");
    EXPECT_TRUE(Matches("Bosses", Recording("big boss")));
    EXPECT_FALSE(Matches("Others", Recording("big boss")));
    EXPECT_TRUE(Matches("Others", Recording("minion")));

    // The referenced folder's new query counts at once.
    Set("Boss", "(ContentTitle Contains \"minion\")");
    EXPECT_TRUE(Matches("Bosses", Recording("minion")));

    // A reference to a folder never compiled fails the evaluation all the way up.
    Set("Dangling", "((ContentTitle Equals \"x\") OR (RECORDING MATCHES \"Nowhere\"))");
    bool match = true;
    // The title is not "x", so the OR needs its right operand, and the missing folder's error
    // becomes the result of the whole evaluation.
    EXPECT_EQ(Matches("Dangling", Recording("y"), match), KTAVResult::ErrNotFound);
    EXPECT_TRUE(Matches("Dangling", Recording("x")));  // the left operand decides
    Set("Guarded", "((ContentTitle Equals \"x\") AND (RECORDING MATCHES \"Nowhere\"))");
    // A false left operand settles the AND, so the reference to the missing folder is not followed
    // and the evaluation succeeds.
    EXPECT_FALSE(Matches("Guarded", Recording("y")));
}

TEST_F(KTAVSmartFolderManagerTest, FolderThatOthersReferenceCannotBeRemoved)
{
    Set("B", "(ContentTitle Equals \"b\")");
    Set("A", "(RECORDING MATCHES \"B\")");
    // A names B, so B has to stay. The checks after this show that A still evaluates and still
    // counts as a dependent.
    EXPECT_EQ(mManager->RemoveSmartFolder("B").GetCode(), KTAVResult::ErrInvalidOperation);
    EXPECT_TRUE(Matches("A", Recording("b")));
    Names dependents;
    ASSERT_EQ(mManager->GetDependentFolders("B", dependents).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(dependents, Names({"A"}));

    // Removing both together is allowed, because the one folder that names B is in the same set.
    EXPECT_EQ(mManager->RemoveSmartFolders({"A", "B"}).GetCode(), KTAVResult::Ok);
    std::string query;
    EXPECT_EQ(mManager->FindQuery("A", query).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mManager->FindQuery("B", query).GetCode(), KTAVResult::ErrNotFound);
    // Removing an unknown folder counts as success, so callers need not look it up first.
    EXPECT_EQ(mManager->RemoveSmartFolder("never there").GetCode(), KTAVResult::Ok);
}

TEST_F(KTAVSmartFolderManagerTest, TwoFolderCycleIsRefusedWhenCompiled)
{
    // A compiles although B does not exist yet. A reference is resolved by name when the folder is
    // evaluated.
    Set("A", "(RECORDING MATCHES \"B\")");
    // B naming A would close the loop A to B to A, so B gets no filter while its text stays
    // stored.
    EXPECT_EQ(mManager->SetSmartFolderQuery("B", "(RECORDING MATCHES \"A\")").GetCode(), KTAVResult::ErrInvalidState);
    bool match = false;
    EXPECT_EQ(Matches("B", Recording("x"), match), KTAVResult::ErrInvalidState);
    // A has its filter, but evaluating it leads to B, which has none. That is why the code differs
    // from the one for B.
    EXPECT_EQ(Matches("A", Recording("x"), match), KTAVResult::ErrNotFound);  // B has no filter
    // Breaking the cycle lets B compile.
    Set("A", "(ContentTitle Equals \"x\")");
    std::shared_ptr<KTAVSmartFolderFilterBase> filter;
    // B's text was kept from the refused attempt, so it can be compiled now without being set
    // again.
    EXPECT_EQ(mManager->CompileSmartFolder("B", filter).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(Matches("B", Recording("x")));
}

TEST_F(KTAVSmartFolderManagerTest, SelfReferenceIsRefused)
{
    EXPECT_EQ(mManager->AddFolderReference("A", "A").GetCode(), KTAVResult::ErrInvalidParameter);
    // B was never given a query, and the reference is accepted all the same.
    EXPECT_EQ(mManager->AddFolderReference("A", "B").GetCode(), KTAVResult::Ok);
}

TEST_F(KTAVSmartFolderManagerTest, ResultsAreCachedOnlyWhileCachingIsOn)
{
    Set("F", "(ContentTitle Equals \"a\")");
    const KTAVRecordingMetaData a = Recording("a");
    bool match = false;
    EXPECT_TRUE(Matches("F", a));
    EXPECT_EQ(mManager->GetCachedResult("F", a, match).GetCode(), KTAVResult::ErrNotFound);
    // While caching is off, storing a result by hand has no effect either.
    mManager->StoreCachedResult("F", a, false);
    EXPECT_EQ(mManager->GetCachedResult("F", a, match).GetCode(), KTAVResult::ErrNotFound);

    mManager->SetResultCaching(true);
    EXPECT_TRUE(Matches("F", a));
    ASSERT_EQ(mManager->GetCachedResult("F", a, match).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(match);
    // A cached answer is read back as it is, without evaluating again.
    mManager->StoreCachedResult("F", a, false);
    EXPECT_FALSE(Matches("F", a));

    mManager->SetResultCaching(false);
    // Turning caching off makes the planted answer unreachable, and the evaluation after this
    // gives the true one again.
    EXPECT_EQ(mManager->GetCachedResult("F", a, match).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(Matches("F", a));
}

TEST_F(KTAVSmartFolderManagerTest, NewQueryDropsTheCachedResultsOfTheFolderAndOfThoseBuiltOnIt)
{
    Set("B", "(ContentTitle Equals \"a\")");
    Set("A", "(RECORDING MATCHES \"B\")");
    Set("Other", "(ContentTitle Equals \"a\")");
    mManager->SetResultCaching(true);
    const KTAVRecordingMetaData a = Recording("a");
    // Evaluating A caches its answer, which rests on B although A's own query will not change.
    EXPECT_TRUE(Matches("A", a));
    EXPECT_TRUE(Matches("Other", a));
    // The new query for B must also drop A's cached true. If it stayed, the next check would read
    // back the old answer.
    Set("B", "(ContentTitle Equals \"b\")");
    EXPECT_FALSE(Matches("A", a));
    bool match = false;
    // Other has no reference to B, so its cached answer survives the change.
    EXPECT_EQ(mManager->GetCachedResult("Other", a, match).GetCode(), KTAVResult::Ok);
    mManager->SetResultCaching(false);
}

// A filter that changes another folder's query while it is evaluated.
class QueryChangingFilter : public KTAVSmartFolderFilterBase {
public:
    KTAVResult Evaluate(const KTAVRecordingMetaData&, const std::weak_ptr<KTAVSmartFolderManager>& manager,
                        bool& match) const override
    {
        // The change arrives through the manager in the middle of its own evaluation, so
        // MatchesSmartFolder must not hold a lock that SetSmartFolderQuery would wait for.
        if (mChange)
            manager.lock()->SetSmartFolderQuery("Other", "(ContentTitle Equals \"o\")");
        match = true;
        return KTAVResult(KTAVResult::Ok);
    }
    // Cleared by the test to evaluate the same filter again without a change.
    bool mChange = true;
};

TEST_F(KTAVSmartFolderManagerTest, ResultComputedAcrossAChangeIsNotCached)
{
    const auto filter = std::make_shared<QueryChangingFilter>();
    filter->mName = "X";
    mManager->SetSmartFolderQuery("X", "(ContentTitle Equals \"x\")");
    // Has to come after the query, because setting a query drops the compiled filter. The query
    // would reject the title "a" while this filter accepts it, so the match below proves that the
    // stored filter ran.
    mManager->StoreFilter("X", filter);
    mManager->SetResultCaching(true);
    const KTAVRecordingMetaData r = Recording("a");
    EXPECT_TRUE(Matches("X", r));
    bool match = false;
    // Other has no link to X, yet the change to it during the evaluation is enough to keep the
    // result out of the cache.
    EXPECT_EQ(mManager->GetCachedResult("X", r, match).GetCode(), KTAVResult::ErrNotFound);
    filter->mChange = false;
    // With nothing changing this time, the same evaluation leaves its result in the cache.
    EXPECT_TRUE(Matches("X", r));
    EXPECT_EQ(mManager->GetCachedResult("X", r, match).GetCode(), KTAVResult::Ok);
    mManager->SetResultCaching(false);
}

// Over generated recordings, folders built from every field and operator match
// exactly the recordings a plain predicate picks.
TEST_F(KTAVSmartFolderManagerTest, GeneratedLibraryMatchesPlainPredicates)
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(98);
    // The pair "boss" and "Boss" shows that text comparison heeds case, the quoted word gives the
    // quote search something to find, and the empty word serves the tests for an empty game.
    const std::vector<std::string> words = {"boss", "Boss", "race", "speed", "\"quoted\"", ""};
    std::vector<KTAVRecordingMetaData> library;
    for (int i = 0; i < 200; ++i) {
        KTAVRecordingMetaData r;
        // The title ends in a space and a digit from 0 to 6, so even the empty word leaves a title
        // such as " 3".
        r.mContent.mTitle = words[random() % words.size()] + " " + std::to_string(i % 7);
        r.mContent.mGame = words[random() % words.size()];
        // About a third of the recordings keep an empty tag list, which matters for the negated
        // tag query.
        if (random() % 3 != 0)
            r.mContent.mTags = {words[random() % words.size()], words[random() % words.size()]};
        // Ratings run from -1 to 4. The predicate for R2 expects a query for 0 to pick the -1
        // recordings as well.
        r.mContent.mRating = static_cast<int32_t>(random() % 6) - 1;
        // Sizes stay below 8 MiB. The size predicates count in whole MiB: Equals "4194304" takes
        // 4194304 up to 5242879 bytes, and GreaterThan "6291456" begins at 7340032, one full MiB
        // further on.
        r.mFile.mFileSizeBytes = static_cast<int64_t>(random() % (8 << 20));
        // Recordings are one hour apart, so the library spans a little over eight days. The date
        // predicates work in steps of 86400 seconds: FD2 takes the 24 recordings from number 100
        // to 123, and FD1 starts one day after its value, at number 96.
        r.mFile.mCreationDate = 1500000000 + i * 3600;
        r.mFile.mOriginalLocation = "/rec/" + std::to_string(i) + ".mp4";
        r.mFormat.mVideoSize = {random() % 2 ? 1920 : 1280, random() % 2 ? 1080 : 720};
        r.mFormat.mVideoFrameRate = random() % 2 ? 59.94 : 30.0;
        // The random part below one second tests rounding: D2 leaves out any duration from
        // 120000000 to 120999999 microseconds, not just the exact value.
        r.mFormat.mVideoDurationUsec = static_cast<int64_t>(random() % 240) * 1000000 + random() % 1000000;
        r.mFormat.mTimeshiftedPartUsec = static_cast<int64_t>(random() % 5) * 1000000;
        r.mMisc.mEncoder = random() % 2 ? "x264" : "VideoToolbox";
        r.mMisc.mCaptureSoftwareVersion = std::to_string(1 + random() % 3) + "." + std::to_string(random() % 10) +
                                          ".0." + std::to_string(random() % 100);
        r.mMisc.mIsHDR = random() % 4 == 0;
        library.push_back(r);
    }
    using Predicate = std::function<bool(const KTAVRecordingMetaData&)>;
    // True when at least one tag passes the test, and false for an empty list. The negated use in
    // Tag2 therefore accepts recordings without tags.
    auto hasTag = [](const KTAVRecordingMetaData& r, const std::function<bool(const std::string&)>& test) {
        for (const auto& tag : r.mContent.mTags) {
            if (test(tag))
                return true;
        }
        return false;
    };
    auto version = [](const KTAVRecordingMetaData& r, int parts) {
        int v[4] = {-1, 0, 0, 0};
        std::sscanf(r.mMisc.mCaptureSoftwareVersion.c_str(), "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
        for (int i = parts; i < 4; ++i)
            v[i] = 0;
        return std::vector<int>(v, v + 4);
    };
    // Pairs a query with a predicate that restates it in plain C++ and never asks the manager. The
    // folder names matter beyond messages, since Ref1 and Ref2 refer to other rows by them. In T3
    // the searched text is a single quote character, written doubled inside the query.
    const struct {
        const char* folder;
        const char* query;
        Predicate expected;
    } cases[] = {
        {"T1", "(ContentTitle StartsWith \"boss\")", [](auto& r) { return r.mContent.mTitle.rfind("boss", 0) == 0; }},
        {"T2", "(ContentTitle EndsWith \" 3\")", [](auto& r) { return r.mContent.mTitle.size() >= 2 &&
             r.mContent.mTitle.compare(r.mContent.mTitle.size() - 2, 2, " 3") == 0; }},
        {"T3", "(ContentTitle DoesNotContain \"\"\"\")",
         [](auto& r) { return r.mContent.mTitle.find('"') == std::string::npos; }},
        {"G1", "(ContentGame Equals \"race\")", [](auto& r) { return r.mContent.mGame == "race"; }},
        {"G2", "(ContentGame DoesNotEqual \"\")", [](auto& r) { return !r.mContent.mGame.empty(); }},
        {"E1", "(MiscEncoder Contains \"264\")", [](auto& r) { return r.mMisc.mEncoder == "x264"; }},
        {"Tag1", "(ContentTags Equals \"speed\")",
         [&](auto& r) { return hasTag(r, [](auto& t) { return t == "speed"; }); }},
        {"Tag2", "(ContentTags DoesNotContain \"os\")",
         [&](auto& r) { return !hasTag(r, [](auto& t) { return t.find("os") != std::string::npos; }); }},
        {"R1", "(ContentRating GreaterOrEqualThan \"3\")", [](auto& r) { return r.mContent.mRating >= 3; }},
        {"R2", "(ContentRating Equals \"0\")", [](auto& r) { return r.mContent.mRating <= 0; }},
        {"S1", "(FileSize Equals \"4194304\")",
         [](auto& r) { return r.mFile.mFileSizeBytes >= 4194304 && r.mFile.mFileSizeBytes < 5242880; }},
        {"S2", "(FileSize LessOrEqualThan \"2097152\")", [](auto& r) { return r.mFile.mFileSizeBytes < 3145728; }},
        {"S3", "(FileSize GreaterThan \"6291456\")", [](auto& r) { return r.mFile.mFileSizeBytes >= 7340032; }},
        {"W1", "(FormatVideoWidth Equals \"1920\")", [](auto& r) { return r.mFormat.mVideoSize.width == 1920; }},
        {"H1", "(FormatVideoHeight LessThan \"1080\")", [](auto& r) { return r.mFormat.mVideoSize.height < 1080; }},
        {"D1", "(FormatDuration LessThan \"60000000\")",
         [](auto& r) { return r.mFormat.mVideoDurationUsec < 60000000; }},
        {"D2", "(FormatDuration DoesNotEqual \"120000000\")",
         [](auto& r) { return r.mFormat.mVideoDurationUsec / 1000000 != 120; }},
        {"TS1", "(FormatTimeShiftedPart GreaterOrEqualThan \"2000000\")",
         [](auto& r) { return r.mFormat.mTimeshiftedPartUsec >= 2000000; }},
        {"FR1", "(FormatFrameRate Equals \"59.94\")", [](auto& r) { return r.mFormat.mVideoFrameRate > 59; }},
        {"FR2", "(FormatFrameRate LessThan \"50\")", [](auto& r) { return r.mFormat.mVideoFrameRate < 50; }},
        {"V1", "(MiscSoftwareVersion Equals \"2\")", [&](auto& r) { return version(r, 1)[0] == 2; }},
        {"V2", "(MiscSoftwareVersion LessThan \"2.5\")",
         [&](auto& r) { return version(r, 2) < std::vector<int>({2, 5, 0, 0}); }},
        {"HDR", "(FormatNeedsToneMapping Equals \"True\")", [](auto& r) { return r.mMisc.IsHDR(); }},
        {"FD1", "(FileDate GreaterThan \"1500259200\")", [](auto& r) { return r.mFile.mCreationDate >= 1500345600; }},
        {"FD2", "(FileDate Equals \"1500360000\")",
         [](auto& r) { return r.mFile.mCreationDate >= 1500360000 && r.mFile.mCreationDate < 1500446400; }},
        {"And", "((ContentRating GreaterThan \"1\") AND (FormatVideoWidth Equals \"1920\"))",
         [](auto& r) { return r.mContent.mRating > 1 && r.mFormat.mVideoSize.width == 1920; }},
        {"Or", "((ContentGame Equals \"race\") OR ((MiscEncoder Equals \"x264\") AND (FileSize LessThan \"1048576\")))",
         [](auto& r) {
             // The brackets follow the nesting of the query, where the AND is the right operand of
             // the OR.
             return r.mContent.mGame == "race" || (r.mMisc.mEncoder == "x264" && r.mFile.mFileSizeBytes < 1048576);
         }},
        {"Ref1", "((RECORDING MATCHES \"And\") OR (RECORDING MATCHES \"HDR\"))",
         [](auto& r) { return (r.mContent.mRating > 1 && r.mFormat.mVideoSize.width == 1920) || r.mMisc.IsHDR(); }},
        {"Ref2", "((RECORDING DOES_NOT_MATCH \"Ref1\") AND (RECORDING MATCHES \"G2\"))",
         [](auto& r) {
             // Ref1's condition is written out again here, so an error in following references
             // cannot hide in the expected value. DOES_NOT_MATCH negates the whole OR of Ref1.
             return !((r.mContent.mRating > 1 && r.mFormat.mVideoSize.width == 1920) || r.mMisc.IsHDR()) &&
                    !r.mContent.mGame.empty();
         }},
    };
    for (const auto& c : cases)
        Set(c.folder, c.query);
    // Caching must not change an answer, so the full comparison runs without it and then with it.
    for (bool caching : {false, true}) {
        mManager->SetResultCaching(caching);
        // With caching on, the second pass can be answered from the results that the first pass
        // stored.
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& c : cases) {
                int matched = 0;
                for (const auto& r : library) {
                    const bool expected = c.expected(r);
                    matched += expected;
                    // Starts as the wrong answer, so an evaluation that returned Ok without
                    // setting its output would be noticed.
                    bool match = !expected;
                    ASSERT_EQ(Matches(c.folder, r, match), KTAVResult::Ok) << c.folder;
                    EXPECT_EQ(match, expected) << c.folder << " on " << r.ToJSON();
                }
                // Every query selects some recordings and leaves some out.
                EXPECT_GT(matched, 0) << c.folder;
                // 200 is the size of the library. Together with the line above, this rules out
                // queries that agree with their predicate just because nothing or everything
                // matches.
                EXPECT_LT(matched, 200) << c.folder;
            }
        }
    }
    mManager->SetResultCaching(false);
}

}  // namespace

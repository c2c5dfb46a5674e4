/*
 * Runs one shared manager under concurrent evaluation and change, and compares the answers with a
 * plain predicate. The recordings are built before the threads start and are just read afterwards,
 * so the manager is the object under contention. The threads report through atomic counters, and
 * the main thread asserts on those after joining them all.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/recording/KTAVSmartFolderManager.h"

namespace {

using KTAV_Recording::KTAVRecordingMetaData;

// Eight threads evaluate folders with result caching on while another thread
// replaces queries and removes and re-creates a folder. Every query that a
// folder ever holds gives the same answer, so each evaluation must be right.
TEST(KTAVSmartFolderManagerConcurrencyTest, EvaluationWhileQueriesChange)
{
    const auto manager = KTAVSmartFolderManager::Create();
    // The second query adds a rating limit of 100, while the ratings below run from 0 to 5. Both
    // queries therefore pick the same recordings, and an evaluation may see either one.
    const std::string volatileQueries[] = {
        "(ContentTitle StartsWith \"a\")",
        "((ContentTitle StartsWith \"a\") AND (ContentRating LessThan \"100\"))",
    };
    ASSERT_EQ(manager->SetSmartFolderQuery("Stable", "(ContentRating GreaterOrEqualThan \"3\")").GetCode(),
              KTAVResult::Ok);
    ASSERT_EQ(manager->SetSmartFolderQuery("Volatile", volatileQueries[0]).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(manager->SetSmartFolderQuery("Ref", "((RECORDING MATCHES \"Volatile\") OR (RECORDING MATCHES "
                                                  "\"Stable\"))")
                  .GetCode(),
              KTAVResult::Ok);
    ASSERT_EQ(manager->SetSmartFolderQuery("Temp", "(ContentTitle EndsWith \"z\")").GetCode(), KTAVResult::Ok);
    manager->SetResultCaching(true);

    std::vector<KTAVRecordingMetaData> library(64);
    for (size_t i = 0; i < library.size(); ++i) {
        // The first letter cycles through a to d and the last is z for every third recording: 0
        // gives "az", 1 gives "by", 3 gives "dz".
        library[i].mContent.mTitle = std::string(1, static_cast<char>('a' + i % 4)) + (i % 3 == 0 ? "z" : "y");
        library[i].mContent.mRating = static_cast<int32_t>(i % 6);
        library[i].mFile.mCreationDate = static_cast<int64_t>(i);
        library[i].mFile.mOriginalLocation = "/r/" + std::to_string(i);
    }
    // Works out the answer from the recording alone, without the manager. Folder names other than
    // the first three fall through to the rule for Temp.
    auto expected = [](const std::string& folder, const KTAVRecordingMetaData& r) {
        const bool volatileMatch = r.mContent.mTitle[0] == 'a';
        const bool stable = r.mContent.mRating >= 3;
        if (folder == "Stable")
            return stable;
        if (folder == "Volatile")
            return volatileMatch;
        if (folder == "Ref")
            return volatileMatch || stable;
        return r.mContent.mTitle.back() == 'z';
    };

    std::atomic<bool> changing{true};
    std::atomic<int> wrong{0};
    std::atomic<int> evaluated{0};
    std::vector<std::thread> evaluators;
    for (int t = 0; t < 8; ++t) {
        evaluators.emplace_back([&, t] {
            const char* folders[] = {"Stable", "Volatile", "Ref", "Temp"};
            // The threads start at different rounds, so they are spread over the folders. Round 5,
            // for example, asks Volatile about recording 35.
            size_t round = static_cast<size_t>(t);
            // At least a few hundred evaluations each, and on until the changes end.
            for (int n = 0; n < 400 || changing; ++n, ++round) {
                const std::string folder = folders[round % 4];
                const KTAVRecordingMetaData& r = library[(round * 7) % library.size()];
                bool match = false;
                const KTAVResult result = manager->MatchesSmartFolder(folder, r, match);
                // Temp is missing for a moment between its removal and its re-creation, so
                // ErrNotFound is a valid answer for that folder and for no other.
                const bool removedTemp = folder == "Temp" && result.IsCode(KTAVResult::ErrNotFound);
                if (!removedTemp && (!result.IsCode(KTAVResult::Ok) || match != expected(folder, r)))
                    ++wrong;
                ++evaluated;
            }
        });
    }
    std::thread changer([&] {
        for (int i = 0; i < 300; ++i) {
            if (manager->SetSmartFolderQuery("Volatile", volatileQueries[i % 2]).GetCode() != KTAVResult::Ok)
                ++wrong;
            // Ref names Volatile, so this removal must be refused in each round, also while
            // evaluations are running.
            if (manager->RemoveSmartFolder("Volatile").GetCode() != KTAVResult::ErrInvalidOperation)
                ++wrong;
            // No folder names Temp, so its removal must go through.
            if (manager->RemoveSmartFolder("Temp").GetCode() != KTAVResult::Ok)
                ++wrong;
            if (manager->SetSmartFolderQuery("Temp", "(ContentTitle EndsWith \"z\")").GetCode() != KTAVResult::Ok)
                ++wrong;
        }
        // Ends the evaluators' loops. They keep running while this flag is set, so joining them
        // would hang without it.
        changing = false;
    });
    changer.join();
    for (auto& thread : evaluators)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Follows from the loop bound: 8 threads with at least 400 evaluations each make 3200 or more.
    EXPECT_GE(evaluated.load(), 8 * 400);
}

}  // namespace

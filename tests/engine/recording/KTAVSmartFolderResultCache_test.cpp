/*
 * Exercises a cache that keeps one match flag for each pair of folder name and recording. A helper
 * builds recordings from a creation date, an original location and a current location; the tests
 * store flags with Set, read them back through Get's out parameter, and drop them for one folder
 * or all at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/recording/KTAVSmartFolderResultCache.h"

namespace {

KTAV_Recording::KTAVRecordingMetaData Recording(int64_t created, const std::string& original,
                                                 const std::string& location = "/r/x.mp4")
{
    KTAV_Recording::KTAVRecordingMetaData metadata;
    metadata.mFile.mCreationDate = created;
    metadata.mFile.mOriginalLocation = original;
    metadata.mFile.mLocation = location;
    return metadata;
}

TEST(KTAVSmartFolderResultCacheTest, StoresOneFlagPerFolderAndRecording)
{
    KTAVSmartFolderResultCache cache;
    const auto r1 = Recording(100, "/a.mp4");
    // Differs from r1 in its creation date alone, which must be enough to give it an entry of its
    // own.
    const auto r2 = Recording(101, "/a.mp4");
    bool match = false;
    // A missing entry shows in the result code, which tells it apart from a stored false.
    EXPECT_EQ(cache.Get("F", r1, match).GetCode(), KTAVResult::ErrNotFound);
    cache.Set("F", r1, true);
    cache.Set("F", r2, false);
    cache.Set("G", r1, false);
    ASSERT_EQ(cache.Get("F", r1, match).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(match);
    ASSERT_EQ(cache.Get("F", r2, match).GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(match);
    cache.Set("F", r2, true);
    ASSERT_EQ(cache.Get("F", r2, match).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(match);

    // Same creation date and original location: the same entry, wherever the file lies now.
    match = false;
    ASSERT_EQ(cache.Get("F", Recording(100, "/a.mp4", "/moved/y.mp4"), match).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(match);

    cache.RemoveFolder("F");
    EXPECT_EQ(cache.Get("F", r1, match).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(cache.Get("F", r2, match).GetCode(), KTAVResult::ErrNotFound);
    // G holds a flag for the same r1, so the removal must go by folder and not by recording.
    ASSERT_EQ(cache.Get("G", r1, match).GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(match);
    cache.RemoveFolder("F");  // nothing left to remove
    cache.Clear();
    EXPECT_EQ(cache.Get("G", r1, match).GetCode(), KTAVResult::ErrNotFound);
}

TEST(KTAVSmartFolderResultCacheTest, FolderNamesAreComparedWhole)
{
    KTAVSmartFolderResultCache cache;
    const auto r = Recording(5, "/b.mp4");
    // These are the neighbours that a removal by prefix, by trimmed name or by sorted range could
    // take along with "F".
    for (const char* name : {"", "F", "F ", "FF", "E"})
        cache.Set(name, r, true);
    cache.RemoveFolder("F");
    bool match = false;
    for (const char* name : {"", "F ", "FF", "E"})
        EXPECT_EQ(cache.Get(name, r, match).GetCode(), KTAVResult::Ok) << '"' << name << '"';
    EXPECT_EQ(cache.Get("F", r, match).GetCode(), KTAVResult::ErrNotFound);
}

}  // namespace

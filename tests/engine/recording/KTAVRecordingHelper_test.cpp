// The recording helper: recording updates with their companions, the log
// move, the library listing and its caches, deletion and orphaned clips.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/containers/MP4MetaData.h"
#include "engine/core/KTAVFile.h"
#include "engine/recording/KTAVProjectFileFCPXML.h"
#include "tests/engine/recording/RecordingHelperFixture.h"
#include "tests/support/TestWaitUntil.h"

using KTAV_Recording::KTAVRecordingHelper;
using KTAV_Recording::KTAVRecordingMetaData;

namespace {

constexpr int64_t kTime = 1588329045;  // 2020-05-01 12:30:45 local
const char* const kDate = "2020-05-01 12-30-45";

std::vector<std::string> Titles(const std::vector<KTAVRecordingMetaData>& list) {
    std::vector<std::string> titles;
    for (const auto& m : list) titles.push_back(m.mContent.mTitle);
    std::sort(titles.begin(), titles.end());
    return titles;
}

TEST_F(RecordingHelperTest, TheHelperIsTheRecordingLibrary) {
    KTAVRecordingHelper& helper = Helper();
    EXPECT_EQ(&helper, &KTAVRecordingHelper::GetInstance());
    EXPECT_EQ(&KTAVRecordingLibraryInterface::Get(), static_cast<KTAVRecordingLibraryInterface*>(&helper));
    EXPECT_EQ(helper.GetRecordingFolder(), Recordings());
    // The monitor runs once; stopping twice reports the second as idle.
    EXPECT_EQ(helper.StartFileMonitorThread().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(helper.StopFileMonitor().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(helper.StopFileMonitor().GetCode(), KTAVResult::OkNoDataChanged);
}

TEST_F(RecordingHelperTest, FirstNamingMovesFileSideFileLogAndWritesTheProject) {
    const std::string old = NoxFile_CombinePath(Recordings(), "Recording.mp4");
    MakeRecording(old, Record("Racing", "Finals", "R1"));
    // Only a log under the Recording ID; its text mentions the file twice.
    const std::string log = std::string("open Recording.mp4\n") + std::string("\0\x01", 2) + "Recording.mp4 end\n";
    WriteText(NoxFile_CombinePath(Logs(), "Recording_R1.log"), log);

    std::string path = old;
    ASSERT_EQ(Helper().UpdateRecordingInternal(path, Record("Racing", "Finals", "R1"), true, kTime, true, true)
                  .GetCode(),
              KTAVResult::Ok);
    const std::string folder = std::string(kDate) + " - Racing - Finals";
    EXPECT_EQ(path, Recordings() + "/Racing/" + folder + "/Racing - Finals.mp4");
    EXPECT_FALSE(NoxFile_Exists(old));
    EXPECT_TRUE(NoxFile_Exists(NoxFile_ReplaceExtension(path, ".json")));
    KTAVRecordingMetaData read;
    ASSERT_EQ(KTAV_MP4::ReadMetaDataMP4(path, read, false, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.mFile.mLocation, path);
    EXPECT_EQ(read.mFile.mOriginalLocation, path);
    EXPECT_EQ(read.mFile.mCreationDate, kTime);

    // The log takes the folder's name; only its first mention changes, NULs stay.
    EXPECT_FALSE(NoxFile_Exists(NoxFile_CombinePath(Logs(), "Recording_R1.log")));
    EXPECT_EQ(Text(NoxFile_CombinePath(Logs(), folder + ".log")),
              "open " + folder + "\n" + std::string("\0\x01", 2) + "Recording.mp4 end\n");

    const std::string project = NoxFile_ReplaceExtension(path, ".fcpxml");
    int status = -1;
    CTestMediaTools::Run("xmllint --noout '" + project + "'", status);
    EXPECT_EQ(status, 0);
    KTAVProjectFileFCPXML loaded;
    ASSERT_TRUE(loaded.Load(project));
    EXPECT_NE(Text(project).find("src=\"" + path + "\""), std::string::npos);
}

TEST_F(RecordingHelperTest, EditInTheFlatLayoutRenamesEveryCompanion) {
    SetLayout(false);
    const std::string base = Recordings() + "/Racing_Finals_2020-05-01_12-30-45";
    MakeRecording(base + ".mp4", Record("Racing", "Finals", "R2"));
    WriteText(base + ".json", Record("Racing", "Finals", "R2").ToJSON());
    MakeRecording(base + ".m4a", Record("Racing", "Finals", "R2", 1, 2));  // commentary clip
    MakeRecording(Recordings() + "/Other.m4a", Record("Other", "Clip", "R9", 1, 2));
    WriteText(base + ".fcpxml", "<old/>");
    WriteText(base + ".aaf", "old");
    WriteText(Logs() + "/Racing_Finals_2020-05-01_12-30-45.log", "log of Racing_Finals_2020-05-01_12-30-45.mp4\n");

    KTAVRecordingMetaData edited = Record("Racing", "Semis", "R2");
    ASSERT_EQ(Helper().UpdateRecording(base + ".mp4", edited, false, 0).GetCode(), KTAVResult::Ok);
    const std::string renamed = "Racing_Semis_2020-05-01_12-30-45";
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Other.m4a", renamed + ".fcpxml", renamed + ".json", renamed + ".m4a",
                                                renamed + ".mp4"}));
    EXPECT_EQ(Text(Logs() + "/" + renamed + ".log"), "log of " + renamed + ".mp4\n");
}

TEST_F(RecordingHelperTest, UnchangedNameRewritesMetadataAndMarksTheLibraryLater) {
    SetLayout(false);
    const std::string path = Recordings() + "/Racing_Finals_2020-05-01_12-30-45.mp4";
    MakeRecording(path, Record("Racing", "Finals", "R3"));
    Helper().SetLibraryDirty(false);
    KTAVRecordingMetaData record = Record("Racing", "Finals", "R3");
    record.mContent.mComment = "new comment";
    std::string same = path;
    ASSERT_EQ(Helper().UpdateRecordingInternal(same, record, false, 0, true, true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(same, path);
    EXPECT_EQ(Tree(), std::vector<std::string>{"Racing_Finals_2020-05-01_12-30-45.mp4"});
    KTAVRecordingMetaData read;
    ASSERT_TRUE(KTAV_MP4::ReadMetaDataMP4(path, read, false, false).Succeeded());
    EXPECT_EQ(read.mContent.mComment, "new comment");
    EXPECT_TRUE(TestWaitUntil([] { return Helper().IsLibraryDirty(); }));
}

TEST_F(RecordingHelperTest, EqualNamesInOneSecondNeverOverwrite) {
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "library" : "flat");
        SetLayout(library, 0);
        std::vector<std::string> paths;
        for (int i = 0; i < 2; ++i) {
            std::string path = Recordings() + "/new" + std::to_string(i) + ".mp4";
            const KTAVRecordingMetaData record = Record("G", "T", "S" + std::to_string(i));
            MakeRecording(path, record);
            ASSERT_TRUE(Helper().UpdateRecordingInternal(path, record, true, kTime, true, true).Succeeded());
            // Naming it again keeps its name.
            const std::string named = path;
            ASSERT_TRUE(Helper().UpdateRecordingInternal(path, record, false, kTime, true, false).Succeeded());
            EXPECT_EQ(path, named);
            paths.push_back(path);
        }
        EXPECT_NE(paths[0], paths[1]);
        EXPECT_TRUE(NoxFile_Exists(paths[0]));
        EXPECT_TRUE(NoxFile_Exists(paths[1]));
        NoxFile_DeleteDirectory(Recordings());
        NoxFile_CreateDirectory(Recordings(), true);
    }
}

TEST_F(RecordingHelperTest, MetadataWriteFailureLeavesTheFileWhereItIs) {
    const std::string path = Recordings() + "/broken.mp4";
    WriteText(path, std::string("\0\0\0\x10moov\0\0\0\x08trak", 16));
    std::string moved = path;
    EXPECT_FALSE(Helper().UpdateRecordingInternal(moved, Record("G", "T", "R"), true, kTime, true, true).Succeeded());
    EXPECT_EQ(moved, path);
    // The side file is written before the file's atom, whatever becomes of it.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"broken.json", "broken.mp4"}));
}

TEST_F(RecordingHelperTest, GameSoundWithoutCommentaryIsRemoved) {
    SetLayout(false, 0);
    const std::string main = Recordings() + "/m.mp4";
    MakeRecording(main, Record("G", "T", "R4"));
    MakeRecording(Recordings() + "/game.m4a", Record("G", "T", "R4", 1, 1));
    std::string path = main;
    ASSERT_TRUE(Helper().UpdateRecording(path, Record("G", "T", "R4"), true, kTime).Succeeded());
    EXPECT_FALSE(NoxFile_Exists(Recordings() + "/game.m4a"));

    MakeRecording(Recordings() + "/game.m4a", Record("G", "T", "R4", 1, 1));
    MakeRecording(Recordings() + "/talk.m4a", Record("G", "T", "R4", 2, 2));
    std::string again = Recordings() + "/G_T_2020-05-01_12-30-45.mp4";
    ASSERT_TRUE(Helper().UpdateRecording(again, Record("G", "U", "R4"), false, kTime).Succeeded());
    EXPECT_EQ(Tree().size(), 3u);
}

TEST_F(RecordingHelperTest, LogsOfAnySizeMoveWhole) {
    SetLayout(false, 0);
    const std::string path = Recordings() + "/big.mp4";
    MakeRecording(path, Record("G", "T", "R5"));
    std::string log = "start big.mp4\n";
    log.append(11 << 20, '\0');
    log += "big.mp4 end";
    WriteText(Logs() + "/big.log", log);
    std::string moved = path;
    ASSERT_TRUE(Helper().UpdateRecording(moved, Record("G", "T", "R5"), true, kTime).Succeeded());
    const std::string renamed = Text(Logs() + "/G_T_2020-05-01_12-30-45.log");
    EXPECT_EQ(renamed.size(), log.size() - 7 + std::string("G_T_2020-05-01_12-30-45.mp4").size());
    EXPECT_EQ(renamed.substr(0, 34), "start G_T_2020-05-01_12-30-45.mp4\n");
    EXPECT_EQ(renamed.substr(renamed.size() - 11), "big.mp4 end");
    EXPECT_FALSE(NoxFile_Exists(Logs() + "/big.log"));
}

TEST_F(RecordingHelperTest, AnEditThatKeepsTheFolderKeepsItsLog) {
    // In the library layout the log is named after the folder: a new file
    // name in the same folder leaves the log's name as it is. Appending the
    // log to itself and deleting it would lose it.
    const std::string folder = std::string(kDate) + " - G - T";
    std::string path = Recordings() + "/G/" + folder + "/old name.mp4";
    MakeRecording(path, Record("G", "T", "R6"));
    WriteText(Logs() + "/" + folder + ".log", "log of " + folder + "\n");
    // The old folder is not empty afterwards: its removal answers ErrCustom.
    EXPECT_EQ(Helper().UpdateRecordingInternal(path, Record("G", "T", "R6"), false, kTime, true, true).GetCode(),
              KTAVResult::ErrCustom);
    EXPECT_EQ(path, Recordings() + "/G/" + folder + "/G - T.mp4");
    EXPECT_EQ(Text(Logs() + "/" + folder + ".log"), "log of " + folder + "\n");
}

TEST_F(RecordingHelperTest, FoldersOutsideTheRecordingsFolderStay) {
    // A recording kept in a folder of the user's own, beside the recordings
    // folder: the move into the library leaves that folder and its parent.
    const std::string own = mFolder.Path("own/videos");
    std::string path = own + "/x.mp4";
    MakeRecording(path, Record("G", "T", "R7"));
    ASSERT_TRUE(Helper().UpdateRecording(path, Record("G", "T", "R7"), false, kTime).Succeeded());
    EXPECT_FALSE(NoxFile_Exists(own + "/x.mp4"));
    EXPECT_TRUE(NoxFile_DirectoryExists(own));
    EXPECT_TRUE(NoxFile_DirectoryExists(mFolder.Path("own")));
}

// A library of good recordings, a damaged MP4, a damaged side file and a
// user's own folder with a recording and other files.
class RecordingLibraryTest : public RecordingHelperTest {
protected:
    void SetUp() override {
        RecordingHelperTest::SetUp();
        const std::string r = Recordings();
        MakeRecording(r + "/G/d1/A.mp4", Record("G", "A", "ID-A"));
        MakeRecording(r + "/G/d1/A (Live Commentary)_#0.m4a", Record("G", "A talk", "ID-A", 1, 2));
        MakeRecording(r + "/G/d2/B.MP4", Record("G", "B", "ID-B"));
        MakeRecording(r + "/G/d3/C.mp4", Record("G", "C", "ID-C"));
        WriteText(r + "/G/d3/C.json", "{ damaged");
        WriteText(r + "/G/d4/D.mp4", "not an mp4 at all");
        MakeRecording(r + "/E_SourceCopy.mp4", Record("G", "E", "ID-E"));
        WriteText(r + "/F.mov", "x");
        MakeRecording(r + "/Mine/U.mp4", Record("G", "U", "ID-U"));
        WriteText(r + "/Mine/notes.txt", "mine");
        // The writes mark the library dirty a little later, on a thread of
        // their own: that mark has landed before a test looks.
        Helper().WaitForDelayedNotices();
        Helper().SetLibraryDirty(true);
    }
};

TEST_F(RecordingLibraryTest, ListsEveryRecordingTheDamagedOneWithWhatReads) {
    const auto list = Helper().GetRecordings("", false, true);
    // C's side file is damaged: its own metadata is read from the file. D is
    // no MP4 at all: listed under its file name, at its place.
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"A", "A talk", "B", "C", "D.mp4", "U"}));
    const auto damaged = std::find_if(list.begin(), list.end(),
                                      [](const KTAVRecordingMetaData& m) { return m.mContent.mTitle == "D.mp4"; });
    ASSERT_NE(damaged, list.end());
    EXPECT_EQ(damaged->mFile.mLocation, Recordings() + "/G/d4/D.mp4");
    EXPECT_FALSE(Helper().IsLibraryDirty());
    EXPECT_EQ(Titles(Helper().GetRecordings(Recordings(), true, false)), Titles(list));
}

TEST_F(RecordingLibraryTest, CachedListingsUntilTheLibraryIsDirty) {
    ASSERT_EQ(Helper().GetRecordings("", true, true).size(), 6u);
    MakeRecording(Recordings() + "/G/d5/N.mp4", Record("G", "N", "ID-N"));
    Helper().WaitForDelayedNotices();
    EXPECT_TRUE(Helper().IsLibraryDirty());
    Helper().SetLibraryDirty(false);  // read the cache now
    EXPECT_EQ(Helper().GetRecordings("", true, true).size(), 6u);
    Helper().SetLibraryDirty(true);
    EXPECT_EQ(Helper().GetRecordings("", true, true).size(), 7u);
    EXPECT_FALSE(Helper().IsLibraryDirty());
    EXPECT_TRUE(Helper().GetRecordings(mFolder.Path("none"), true, true).empty());
}

TEST_F(RecordingLibraryTest, TheFirstCachedListingAfterAChangeDropsEveryFoldersList) {
    const std::string d1 = Recordings() + "/G/d1";
    ASSERT_EQ(Helper().GetRecordings(d1, true, true).size(), 2u);
    MakeRecording(d1 + "/A2.mp4", Record("G", "A2", "ID-A"));
    Helper().WaitForDelayedNotices();
    Helper().SetLibraryDirty(true);
    // A first listing of another folder clears the flag; the list of d1, read
    // before the change, must not outlive it.
    EXPECT_EQ(Helper().GetRecordings(Recordings() + "/G/d2", true, true).size(), 1u);
    EXPECT_FALSE(Helper().IsLibraryDirty());
    EXPECT_EQ(Helper().GetRecordings(d1, true, true).size(), 3u);
}

TEST_F(RecordingLibraryTest, ViewsAndCommentaryClips) {
    KTAVRecordingMetaData b;
    ASSERT_TRUE(KTAV_MP4::ReadMetaDataMP4(Recordings() + "/G/d2/B.MP4", b, false, false).Succeeded());
    ASSERT_TRUE(KTAV_MP4::SetRatingMP4(Recordings() + "/G/d3/C.mp4", 5).Succeeded());
    Helper().SetLibraryDirty(true);
    KTAVRecordingHelper::LibraryView view;
    view.type = 4;
    EXPECT_EQ(Titles(Helper().FilterRecordingsForView("", view)), std::vector<std::string>{"C"});
    view.type = 9;
    EXPECT_EQ(Titles(Helper().FilterRecordingsForView("", view)), std::vector<std::string>{"A"});

    KTAVRecordingMetaData a;
    a.mFile.mLocation = Recordings() + "/G/d1/A.mp4";
    a.mMisc.mRecordingID = "ID-A";
    EXPECT_TRUE(Helper().HasLiveCommentaryClip(a, false));
    b.mFile.mLocation = Recordings() + "/G/d2/B.MP4";
    int32_t cached = -1;
    EXPECT_EQ(Helper().FindLiveCommentaryCacheEntry(Recordings() + "/G/d2", cached).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_FALSE(Helper().HasLiveCommentaryClip(b, false));
    // The answer stays for the folder even when a clip appears later.
    MakeRecording(Recordings() + "/G/d2/B.m4a", Record("G", "B talk", "ID-B", 1, 2));
    EXPECT_FALSE(Helper().HasLiveCommentaryClip(b, false));
    EXPECT_EQ(Helper().FindLiveCommentaryCacheEntry(Recordings() + "/G/d2", cached).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(cached, 0);
}

TEST_F(RecordingLibraryTest, DeletionKeepsWhatIsNotTheRecordings) {
    // The user's folder keeps its other files.
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/Mine/U.mp4").GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(NoxFile_Exists(Recordings() + "/Mine/notes.txt"));
    EXPECT_FALSE(NoxFile_Exists(Recordings() + "/Mine/U.mp4"));
    // A recording folder goes whole, its game folder stays for the others.
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/G/d1/A.mp4").GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(NoxFile_DirectoryExists(Recordings() + "/G/d1"));
    EXPECT_TRUE(NoxFile_DirectoryExists(Recordings() + "/G"));
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/G/d1/A.mp4").GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(Helper().IsLibraryDirty());
    // The last recording of a game takes the game folder along.
    MakeRecording(Recordings() + "/H/d/H.mp4", Record("H", "H", "ID-H"));
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/H/d/H.mp4").GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(NoxFile_DirectoryExists(Recordings() + "/H"));
    // A folder shared with another recording keeps it: the file goes alone.
    SetLayout(false);
    MakeRecording(Recordings() + "/G/d2/x.mp4", Record("G", "x", "ID-X"));
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/G/d2/x.mp4").GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(NoxFile_Exists(Recordings() + "/G/d2/x.mp4"));
    EXPECT_TRUE(NoxFile_Exists(Recordings() + "/G/d2/B.MP4"));
    // The folder decides, not the layout setting: a recording's own folder
    // goes whole in either, one at the top level goes alone.
    MakeRecording(Recordings() + "/K/d/k.mp4", Record("K", "k", "ID-K"));
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/K/d/k.mp4").GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(NoxFile_DirectoryExists(Recordings() + "/K"));
    MakeRecording(Recordings() + "/top.mp4", Record("G", "top", "ID-T"));
    EXPECT_EQ(Helper().DeleteRecording(Recordings() + "/top.mp4").GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(NoxFile_Exists(Recordings() + "/top.mp4"));
    EXPECT_TRUE(NoxFile_DirectoryExists(Recordings() + "/Mine"));
}

TEST_F(RecordingLibraryTest, OrphanedClipsGoOnlyWhenEveryRecordingReads) {
    SetLayout(false);
    const std::string orphan = Recordings() + "/G/d2/orphan.m4a";
    const std::string anonymous = Recordings() + "/G/d2/anonymous.m4a";
    MakeRecording(orphan, Record("G", "O", "ID-GONE", 1, 2));
    MakeRecording(anonymous, Record("G", "N", "", 1, 2));
    const std::string unreadable = Recordings() + "/G/d2/unreadable.m4a";
    WriteText(unreadable, "not a clip");
    // D.mp4 cannot be read: it may own the clip, so nothing goes.
    Helper().RemoveOrphanedCompanionFiles(Recordings() + "/x.mp4", ".m4a");
    EXPECT_TRUE(NoxFile_Exists(orphan));
    NoxFile_Delete(Recordings() + "/G/d4/D.mp4");
    // Only files of exactly the given extension are candidates.
    Helper().RemoveOrphanedCompanionFiles(Recordings() + "/x.mp4", ".M4A");
    EXPECT_TRUE(NoxFile_Exists(orphan));
    Helper().RemoveOrphanedCompanionFiles(Recordings() + "/x.mp4", ".m4a");
    EXPECT_FALSE(NoxFile_Exists(orphan));
    // A clip without Recording ID, or without metadata that reads, belongs to
    // no recording.
    EXPECT_FALSE(NoxFile_Exists(anonymous));
    EXPECT_FALSE(NoxFile_Exists(unreadable));
    EXPECT_TRUE(NoxFile_Exists(Recordings() + "/G/d1/A (Live Commentary)_#0.m4a"));
}

TEST_F(RecordingLibraryTest, SmartFolderForwarders) {
    EXPECT_TRUE(Helper().SetSmartFolderQuery("Rated", "(ContentTitle Contains \"boss\")").Succeeded());
    KTAVRecordingMetaData m = Record("G", "the boss", "X");
    m.mContent.mRating = 5;
    const KTAVSmartFolderResult match = Helper().MatchesSmartFolder("Rated", m);
    EXPECT_TRUE(match.mResult.Succeeded());
    EXPECT_TRUE(match.mMatch);
    EXPECT_TRUE(Helper().CompileSmartFolder("Rated").mFilter != nullptr);
    EXPECT_TRUE(Helper().RemoveSmartFolders({"Rated"}).Succeeded());
    EXPECT_EQ(KTAVRecordingHelper::UnescapeQueryValue(KTAVRecordingHelper::EscapeQueryValue("a \"b\"")), "a \"b\"");
}

}  // namespace

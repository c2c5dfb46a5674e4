// Recording names from metadata in both layouts: the texts, the shortening,
// names that stay inside the folder, and the free path beside a taken one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "engine/recording/KTAVRecordingNaming.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

using KTAV_Recording::KTAVRecordingMetaData;
using KTAV_Recording::KTAVRecordingNaming;

namespace {

// 2020-05-01 12:30:45 in the zone below (10:30:45 UTC).
constexpr int64_t kTime = 1588329045;

// Names carry the local time, so the expected texts hold only in one time zone. The fixture pins
// that zone for each test and builds the naming context and the metadata that the tests pass to
// the static naming functions.
class KTAVRecordingNamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One hour ahead of UTC, two in summer, which covers the first of May: 10:30:45 UTC
        // becomes 12-30-45 in the names. The rule is spelled out, so no zone database is needed,
        // and tzset makes the C library take it up.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        // The saved TZ has to be back in the environment before tzset reads it; the other way
        // round the test zone would stay in effect for later tests.
        mSaved.reset();
        tzset();
    }

    static KTAVRecordingNaming::Context Context(bool library, const std::string& folder = "/rec") {
        KTAVRecordingNaming::Context c;
        c.recordingsFolder = folder;
        c.logFolder = "/logs";
        c.libraryLayout = library;
        // An hour off the recording time, so a name that wrongly fell back to now would show
        // 13-30-45 instead of 12-30-45.
        c.now = kTime + 3600;  // never the name time when a time is given
        return c;
    }

    static KTAVRecordingMetaData Record(const std::string& game, const std::string& title, int32_t clip = 0,
                                        int32_t type = 0) {
        KTAVRecordingMetaData m;
        m.mContent.mGame = game;
        m.mContent.mTitle = title;
        m.mFile.mClipNumber = clip;
        m.mFile.mClipContentType = type;
        return m;
    }

private:
    // Initialised at construction, before SetUp overwrites TZ, so it holds the value from before
    // the test.
    std::unique_ptr<CTestSavedEnvironment> mSaved =
        std::make_unique<CTestSavedEnvironment>(std::initializer_list<const char*>{"TZ"});
};

TEST_F(KTAVRecordingNamingTest, NamesInBothLayouts) {
    struct Case {
        const char* what;
        KTAVRecordingMetaData record;
        const char* flat;
        const char* library;
    };
    // Rules the rows pin down: a slash becomes "-", a colon "_", and a NUL is dropped while other
    // control characters and broken UTF-8 stay. An empty game, or one of only dots, uses the
    // folder "Empty"; with no title either, the name is "Video". Only the library layout shows the
    // clip kind, and not for clip number 0. The commentary number is one less than the clip
    // number: clip 3 gives "_#2". Literals with a NUL need an explicit length, and "\x7f" "b" is
    // split because "\x7fb" would read as one escape.
    const Case cases[] = {
        {"game and title", Record("Racing", "Finals"), "/rec/Racing_Finals_2020-05-01_12-30-45.mp4",
         "/rec/Racing/2020-05-01 12-30-45 - Racing - Finals/Racing - Finals.mp4"},
        {"nothing", Record("", ""), "/rec/Video_2020-05-01_12-30-45.mp4",
         "/rec/Empty/2020-05-01 12-30-45 - Video/Video.mp4"},
        {"title only", Record("", "Finals"), "/rec/Finals_2020-05-01_12-30-45.mp4",
         "/rec/Empty/2020-05-01 12-30-45 - Finals/Finals.mp4"},
        {"slash and colon", Record("A/B", "x:y"), "/rec/A-B_x_y_2020-05-01_12-30-45.mp4",
         "/rec/A-B/2020-05-01 12-30-45 - A-B - x_y/A-B - x_y.mp4"},
        {"commentary clip", Record("G", "T", 3, 2), "/rec/G_T_2020-05-01_12-30-45.mp4",
         "/rec/G/2020-05-01 12-30-45 - G - T/G - T (Live Commentary)_#2.mp4"},
        {"game clip", Record("G", "T", 3, 1), "/rec/G_T_2020-05-01_12-30-45.mp4",
         "/rec/G/2020-05-01 12-30-45 - G - T/G - T (Game).mp4"},
        {"no clip", Record("G", "T", 0, 2), "/rec/G_T_2020-05-01_12-30-45.mp4",
         "/rec/G/2020-05-01 12-30-45 - G - T/G - T.mp4"},
        {"unknown kind", Record("G", "T", 1, 7), "/rec/G_T_2020-05-01_12-30-45.mp4",
         "/rec/G/2020-05-01 12-30-45 - G - T/G - T ((Unknown)).mp4"},
        {"parent steps", Record("..", "../x"), "/rec/.._..-x_2020-05-01_12-30-45.mp4",
         "/rec/Empty/2020-05-01 12-30-45 - .. - ..-x/.. - ..-x.mp4"},
        {"dots only", Record(".", "..."), "/rec/._..._2020-05-01_12-30-45.mp4",
         "/rec/Empty/2020-05-01 12-30-45 - . - .../. - ....mp4"},
        {"hidden game", Record(".hack", "T"), "/rec/.hack_T_2020-05-01_12-30-45.mp4",
         "/rec/.hack/2020-05-01 12-30-45 - .hack - T/.hack - T.mp4"},
        {"control characters and NUL", Record(std::string("G\0a\x01", 4), "T\n\x7f" "b"),
         "/rec/Ga\x01_T\n\x7f" "b_2020-05-01_12-30-45.mp4",
         "/rec/Ga\x01/2020-05-01 12-30-45 - Ga\x01 - T\n\x7f" "b/Ga\x01 - T\n\x7f" "b.mp4"},
        {"invalid UTF-8", Record("G\xff\xc3", "\xe2\x82T"), "/rec/G\xff\xc3_\xe2\x82T_2020-05-01_12-30-45.mp4",
         "/rec/G\xff\xc3/2020-05-01 12-30-45 - G\xff\xc3 - \xe2\x82T/G\xff\xc3 - \xe2\x82T.mp4"},
    };
    // Of the current path only the extension reaches the result; its folder and old name don't
    // appear in either layout.
    for (const Case& c : cases) {
        EXPECT_EQ(KTAVRecordingNaming::BuildRecordingPath(Context(false), "/x/old.mp4", c.record, kTime), c.flat)
            << c.what;
        EXPECT_EQ(KTAVRecordingNaming::BuildRecordingPath(Context(true), "/x/old.mp4", c.record, kTime), c.library)
            << c.what;
    }
}

TEST_F(KTAVRecordingNamingTest, NameTimeAndClipKinds) {
    KTAVRecordingMetaData m = Record("G", "T");
    m.mFile.mCreationDate = kTime - 86400;
    // The recording time wins over the creation date, which wins over now.
    EXPECT_EQ(KTAVRecordingNaming::NameTime(Context(true), m, kTime), kTime);
    // A recording time of 0 counts as not given, so the creation date, one day earlier, is used.
    EXPECT_EQ(KTAVRecordingNaming::NameTime(Context(true), m, 0), kTime - 86400);
    m.mFile.mCreationDate = 0;
    EXPECT_EQ(KTAVRecordingNaming::NameTime(Context(true), m, 0), kTime + 3600);
    // A negative time counts as not given too. The creation date is 0 by now, so the name falls
    // through to now, one hour after kTime, hence 13-30-45.
    EXPECT_EQ(KTAVRecordingNaming::BuildFlatRecordingName(Context(false), m, -5), "G_T_2020-05-01_13-30-45");
    // The parentheses belong to the name itself, which is why an unknown kind ends up in double
    // ones, "((Unknown))", in a library file name.
    EXPECT_EQ(KTAVRecordingNaming::GetClipContentTypeName(-1), "(Unknown)");
    EXPECT_EQ(KTAVRecordingNaming::GetClipContentTypeName(3), "Webcam");
    // No extension on the current path: none on the new one.
    EXPECT_EQ(KTAVRecordingNaming::BuildRecordingPath(Context(false), "/x/old", m, kTime),
              "/rec/G_T_2020-05-01_12-30-45");
}

TEST_F(KTAVRecordingNamingTest, ShortensGameAndTitleInProportion) {
    // The lengths add up to 40 bytes, so an excess of 20 is shared as 20 * 10 / 40 = 5 for the
    // game and 20 * 30 / 40 = 15 for the title. The separator is not shortened.
    const KTAVRecordingMetaData m = Record(std::string(10, 'g'), std::string(30, 't'));
    // Excess 20: the game loses 5 bytes, the title 15.
    EXPECT_EQ(KTAVRecordingNaming::BuildGameAndTitleName(Context(true), m, 20),
              std::string(5, 'g') + " - " + std::string(15, 't'));
    EXPECT_EQ(KTAVRecordingNaming::BuildGameAndTitleName(Context(false), m, 0),
              std::string(10, 'g') + "_" + std::string(30, 't'));
    // The game folder has a limit of its own, 100 bytes. In the next check 99 letters and a
    // two-byte character make 101, so a cut at 100 would split that character and 99 bytes remain.
    EXPECT_EQ(KTAVRecordingNaming::GetGameFolderName(Record(std::string(150, 'g'), "")), std::string(100, 'g'));
    // A cut inside a character moves to its start.
    EXPECT_EQ(KTAVRecordingNaming::GetGameFolderName(Record(std::string(99, 'g') + "\xc3\xa9", "")),
              std::string(99, 'g'));
}

TEST_F(KTAVRecordingNamingTest, LongHostileTextsStayInsideTheFolderAndBudget) {
    CTestTemporaryFolder folder("recording-naming");
    // Mixes parent steps, a control character, a NUL, separators and characters of two and three
    // bytes. Each round of the loop adds 7 bytes, so from 8 the text grows to 2003, far over the
    // budget, and cuts can fall inside a character.
    std::string hostile = "../\x01/..";
    hostile.push_back('\0');
    while (hostile.size() < 2000) hostile += "\xc3\xa9/\xe2\x82\xac:";
    for (bool library : {false, true}) {
        // Clip 2 of type 2 adds a commentary suffix to the library name, which has to fit into the
        // same budget as the name without one.
        for (int32_t clip : {0, 2}) {
            const KTAVRecordingMetaData m = Record(hostile, hostile, clip, 2);
            const KTAVRecordingNaming::Context context = Context(library, folder.GetPath());
            const std::string path = KTAVRecordingNaming::BuildRecordingPath(context, "/x/a.m4a", m, kTime);
            SCOPED_TRACE(path);
            // The library reserve counts the extension; the flat one does not.
            EXPECT_LE(path.size() - (library ? 0 : NoxFile_GetExtension(path).size()), 1024u);
            // The lower bound catches shortening that cuts far more than the excess.
            EXPECT_GT(path.size(), 900u);
            EXPECT_TRUE(KTAVRecordingNaming::IsStrictDescendant(folder.GetPath(), path));
            // The search covers the whole std::string; a check through a C string would stop at
            // the NUL and miss it.
            EXPECT_EQ(path.find('\0'), std::string::npos);
            std::string free;
            EXPECT_EQ(KTAVRecordingNaming::FindFreePath(context, path, "", free).GetCode(), KTAVResult::Ok);
            // The log of the flat layout fits the same way.
            if (!library) {
                // Mirrors the log's name in the flat layout: the recording's file name with the
                // extension swapped, in the log folder. The 4 taken off below is the length of
                // ".log", so the limit again applies without the extension.
                const std::string log =
                    NoxFile_CombinePath("/logs", NoxFile_ReplaceExtension(NoxFile_GetFileName(path), ".log"));
                EXPECT_LE(log.size() - 4, 1024u);
            }
        }
    }
}

TEST_F(KTAVRecordingNamingTest, NamesStayInsideTheFolderAndNameTheFileMadeThere) {
    CTestTemporaryFolder folder("recording-naming-inside");
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "library" : "flat");
        const KTAVRecordingNaming::Context context = Context(library, folder.GetPath());
        // A game of ".." would lead out of the recordings folder; alone and
        // for a file without an extension, a game of dots would name a
        // folder instead of the recording's file.
        for (const char* game : {".", ".."}) {
            // With an empty title the game stands alone as the text, the case where nothing else
            // would keep the name from being only dots.
            for (const char* title : {"T", ""}) {
                for (const char* current : {"a.mp4", "a"}) {
                    const std::string path =
                        KTAVRecordingNaming::BuildRecordingPath(context, current, Record(game, title), kTime);
                    EXPECT_TRUE(KTAVRecordingNaming::IsStrictDescendant(folder.GetPath(), path)) << path;
                    const std::string name = NoxFile_GetFileName(path);
                    EXPECT_TRUE(name != "." && name != "..") << path;
                }
            }
        }
        // A NUL would end the path early: the file would be made under
        // another name than the one returned (and written as its location).
        const std::string path =
            KTAVRecordingNaming::BuildRecordingPath(context, "a.mp4", Record(std::string("G\0x", 3), "T"), kTime);
        ASSERT_TRUE(NoxFile_CreateDirectory(NoxFile_GetDirectory(path), true));
        std::ofstream(path) << "x";
        std::vector<std::string> names;
        // The folder is listed because asking for the path again would prove nothing: a NUL would
        // cut it short in the same way and still find the file. The listing gives the name that
        // was really made.
        ASSERT_TRUE(NoxFile_ListDirectory(NoxFile_GetDirectory(path), names, false));
        EXPECT_NE(std::find(names.begin(), names.end(), NoxFile_GetFileName(path)), names.end()) << path;
    }
}

TEST_F(KTAVRecordingNamingTest, EqualNamesInOneSecondGetSuffixes) {
    CTestTemporaryFolder folder("recording-naming-free");
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "library" : "flat");
        const KTAVRecordingNaming::Context context = Context(library, folder.GetPath());
        std::vector<std::string> taken;
        // The wanted path is the same in every round; only the files made in the rounds before
        // lead FindFreePath to another answer.
        for (int i = 0; i < 3; ++i) {
            const std::string wanted =
                KTAVRecordingNaming::BuildRecordingPath(context, "a.mp4", Record("G", "T"), kTime);
            std::string free;
            ASSERT_EQ(KTAVRecordingNaming::FindFreePath(context, wanted, "", free).GetCode(), KTAVResult::Ok);
            // The path is only a free name so far. The folder and the file have to be made here,
            // or the next round would get the same name again.
            ASSERT_TRUE(NoxFile_CreateDirectory(NoxFile_GetDirectory(free), true));
            std::ofstream(free) << i;
            taken.push_back(free);
            // A file keeps its own name.
            std::string self;
            // The third argument names the file's present path, which doesn't count as taken. With
            // an empty one, as above, the file would be in its own way and get the next suffix.
            EXPECT_EQ(KTAVRecordingNaming::FindFreePath(context, free, free, self).GetCode(), KTAVResult::Ok);
            EXPECT_EQ(self, free);
        }
        const std::string base = folder.GetPath();
        // Numbering starts at 2, since the first file has no suffix. In the library layout the
        // recording's folder takes it and the file name stays; in the flat layout it goes before
        // the extension.
        if (library) {
            const std::string d = base + "/G/2020-05-01 12-30-45 - G - T";
            EXPECT_EQ(taken, (std::vector<std::string>{d + "/G - T.mp4", d + " #2/G - T.mp4", d + " #3/G - T.mp4"}));
        } else {
            const std::string f = base + "/G_T_2020-05-01_12-30-45";
            EXPECT_EQ(taken, (std::vector<std::string>{f + ".mp4", f + " #2.mp4", f + " #3.mp4"}));
        }
    }
}

TEST_F(KTAVRecordingNamingTest, PathsOutsideTheFolderAreRefused) {
    const KTAVRecordingNaming::Context context = Context(false, "/rec");
    // A marker value: a refused path must leave the output as it was, which is checked after the
    // loop.
    std::string free = "unchanged";
    // The folder itself is refused with and without a final slash, and "/recx" shows that a shared
    // beginning is not enough. "/rec/./a.mp4" and "/rec//a.mp4" would lead inside, yet are refused
    // too: a path with a dot step or an empty part is not accepted.
    for (const char* path : {"/rec", "/rec/", "/recx/a.mp4", "/rec/../a.mp4", "/rec/./a.mp4", "/rec//a.mp4",
                             "/other/a.mp4"}) {
        EXPECT_EQ(KTAVRecordingNaming::FindFreePath(context, path, "", free).GetCode(), KTAVResult::ErrInvalidPath)
            << path;
    }
    EXPECT_EQ(free, "unchanged");
    // A final slash on the folder makes no difference, and the file may lie more than one level
    // below it.
    EXPECT_TRUE(KTAVRecordingNaming::IsStrictDescendant("/rec/", "/rec/a/b.mp4"));
}

}  // namespace

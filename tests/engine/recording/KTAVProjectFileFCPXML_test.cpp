// The FCPXML project file: its skeleton, assets and clips, the order of the
// items, the printed text, and files that an XML checker and Load accept.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <fstream>
#include <iterator>

#include "engine/recording/KTAVProjectFileFCPXML.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

using tinyxml2::XMLElement;

namespace {

// Builds a media item with fixed times. The duration and start offset are deliberately not zero,
// so that a project file without them shows they were left out and not merely empty.
KTAVProjectMediaItem Item(const std::string& path, int32_t type, bool main, bool video, bool stereo = true) {
    KTAVProjectMediaItem item;
    item.mPath = path;
    item.mContentType = type;
    item.mIsMain = main;
    item.mHasVideo = video;
    item.mHasAudio = true;
    item.mIsStereo = stereo;
    item.mDuration = 12.5;
    item.mStartOffset = 1.5;
    return item;
}

// Reads the whole file as it stands, line ends included. A file that cannot be opened gives an
// empty string, in which a check for missing text would pass, so the tests assert that Save
// succeeded before they search.
std::string Text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own folder and file numbering, and checks each project file it writes with
// xmllint.
class KTAVProjectFileFCPXMLTest : public ::testing::Test {
protected:
    // Writes the items to the next numbered file, p0.fcpxml first, and returns its path. The
    // status starts at -1, so the check for 0 can only pass once the run of xmllint has set it. A
    // failure prints the file's text.
    std::string Write(const std::vector<KTAVProjectMediaItem>& items) {
        const std::string path = mFolder.Path(std::string("p").append(std::to_string(mCount++)).append(".fcpxml"));
        EXPECT_TRUE(WriteProjectFile(path, items));
        int status = -1;
        CTestMediaTools::Run("xmllint --noout '" + path + "'", status);
        EXPECT_EQ(status, 0) << Text(path);
        return path;
    }

    CTestTemporaryFolder mFolder{"fcpxml"};
    // GoogleTest makes a new fixture object for each test, so the numbering starts again at p0 in
    // each of them.
    int mCount = 0;
};

// Compares the full text, so indentation and the final line end count too. The format takes the id
// r1 even with no items, which is why assets are numbered from r2.
TEST_F(KTAVProjectFileFCPXMLTest, EmptyListWritesTheSkeleton) {
    const std::string path = Write({});
    EXPECT_EQ(Text(path),
              "<fcpxml version=\"1.8\">\n"
              "    <resources>\n"
              "        <format id=\"r1\"/>\n"
              "    </resources>\n"
              "    <library>\n"
              "        <event>\n"
              "            <project>\n"
              "                <sequence format=\"r1\">\n"
              "                    <spine/>\n"
              "                </sequence>\n"
              "            </project>\n"
              "        </event>\n"
              "    </library>\n"
              "</fcpxml>\n");
}

TEST_F(KTAVProjectFileFCPXMLTest, OneTwoAndThreeItems) {
    // The ampersand has to be escaped in the printed text, yet reading the attribute back through
    // tinyxml2 gives the plain path again. The loop therefore compares with mPath, and the escaped
    // form is checked in the raw text further down.
    const KTAVProjectMediaItem a = Item("/rec/a & b.mp4", 1, true, true);
    const KTAVProjectMediaItem b = Item("/rec/b.mp4", 3, true, true, false);
    const KTAVProjectMediaItem c = Item("/rec/c.m4a", 2, false, false);
    struct Case {
        std::vector<KTAVProjectMediaItem> items;
        std::vector<std::string> assets;       // src in id order
        std::vector<std::string> lanes;        // of the connected clips, in order
    };
    // Both a and b carry the main flag, so the flag alone does not decide which one leads. In the
    // third case a moves to the front as r2, while c and b keep their given order as r3 and r4 in
    // lanes -1 and -2.
    const Case cases[] = {
        {{a}, {a.mPath}, {}},
        // The game recording leads even when it comes second.
        {{b, a}, {a.mPath, b.mPath}, {"-1"}},
        {{c, b, a}, {a.mPath, c.mPath, b.mPath}, {"-1", "-2"}},
    };
    for (const Case& k : cases) {
        const std::string path = Write(k.items);
        KTAVProjectFileFCPXML project;
        ASSERT_TRUE(project.Load(path));
        XMLElement* root = project.GetDocument().FirstChildElement("fcpxml");
        ASSERT_NE(root, nullptr);
        XMLElement* asset = root->FirstChildElement("resources")->FirstChildElement("asset");
        std::vector<std::string> assets;
        // Counting starts at 2 because r1 belongs to the format.
        for (int n = 2; asset != nullptr; asset = asset->NextSiblingElement("asset"), ++n) {
            EXPECT_STREQ(asset->Attribute("id"), std::string("r").append(std::to_string(n)).c_str());
            assets.push_back(asset->Attribute("src"));
            // The durations and offsets are carried, not written.
            EXPECT_EQ(asset->Attribute("duration"), nullptr);
        }
        EXPECT_EQ(assets, k.assets);
        XMLElement* spine =
            root->FirstChildElement("library")->FirstChildElement("event")->FirstChildElement("project")
                ->FirstChildElement("sequence")->FirstChildElement("spine");
        XMLElement* primary = spine->FirstChildElement("asset-clip");
        ASSERT_NE(primary, nullptr);
        EXPECT_STREQ(primary->Attribute("ref"), "r2");
        // The spine holds a single clip. The other items hang below it as children, each in a lane
        // of its own.
        EXPECT_EQ(primary->NextSiblingElement(), nullptr);
        std::vector<std::string> lanes;
        for (XMLElement* clip = primary->FirstChildElement(); clip != nullptr; clip = clip->NextSiblingElement())
            lanes.push_back(clip->Attribute("lane"));
        EXPECT_EQ(lanes, k.lanes);
    }
    // The file names follow from the order of the cases: p0 is the list with a alone, p1 the one
    // with b and a.
    EXPECT_NE(Text(mFolder.Path("p0.fcpxml")).find("src=\"/rec/a &amp; b.mp4\" hasVideo=\"1\" hasAudio=\"1\" "
                                                   "audioChannels=\"2\""),
              std::string::npos);
    // In p1 the recording b comes second, so it has the id r3 and the first connected lane. It was
    // made with stereo off, which gives the single audio channel checked next.
    EXPECT_NE(Text(mFolder.Path("p1.fcpxml")).find("<asset-clip ref=\"r3\" lane=\"-1\"/>"), std::string::npos);
    EXPECT_NE(Text(mFolder.Path("p1.fcpxml")).find("audioChannels=\"1\""), std::string::npos);
}

TEST_F(KTAVProjectFileFCPXMLTest, RemovesFilesAndTheirClips) {
    const KTAVProjectMediaItem a = Item("/rec/a.mp4", 1, true, true);
    const KTAVProjectMediaItem b = Item("/rec/b.m4a", 2, false, false);
    const KTAVProjectMediaItem c = Item("/rec/c.m4a", 3, false, false);
    KTAVProjectFileFCPXML project;
    ASSERT_TRUE(project.Load(Write({a, b, c})));
    EXPECT_TRUE(project.RemoveFile(b));
    // Removing a file the project does not hold also counts as success.
    EXPECT_TRUE(project.RemoveFile(Item("/rec/none.m4a", 2, false, false)));
    const std::string after = mFolder.Path("after.fcpxml");
    ASSERT_TRUE(project.Save(after));
    const std::string text = Text(after);
    EXPECT_EQ(text.find("b.m4a"), std::string::npos);
    EXPECT_EQ(text.find("\"r3\""), std::string::npos);
    // The ids and lanes of the remaining clips are not renumbered: c was third, with r4 and lane
    // -2, and keeps both after r3 has gone.
    EXPECT_NE(text.find("<asset-clip ref=\"r4\" lane=\"-2\"/>"), std::string::npos);
    // The primary clip goes with its connected clips.
    EXPECT_TRUE(project.RemoveFile(a));
    ASSERT_TRUE(project.Save(after));
    EXPECT_EQ(Text(after).find("asset-clip"), std::string::npos);
    // Connected clips need a primary clip; without one nothing is added.
    KTAVProjectFileFCPXML lone;
    // The structure must exist before a file is added. AddFile then answers true here although no
    // clip is made.
    lone.CreateStructure();
    EXPECT_TRUE(lone.AddFile(c));
    ASSERT_TRUE(lone.Save(after));
    EXPECT_EQ(Text(after).find("asset-clip"), std::string::npos);
}

TEST_F(KTAVProjectFileFCPXMLTest, ErrorsAnswerFalse) {
    EXPECT_FALSE(WriteProjectFile(mFolder.Path("missing/dir/p.fcpxml"), {Item("a.mp4", 1, true, true)}));
    KTAVProjectFileFCPXML project;
    EXPECT_FALSE(project.Load(mFolder.Path("none.fcpxml")));
    const std::string broken = mFolder.Path("broken.fcpxml");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Load reads it. The two open elements make it malformed.
    std::ofstream(broken) << "<fcpxml><resources>";
    EXPECT_FALSE(project.Load(broken));
    // Without a structure there is nothing to add to.
    KTAVProjectFileFCPXML empty;
    // AddAsset and RemoveAsset answer with a string, so a failure shows as an empty one and not as
    // false.
    EXPECT_EQ(empty.AddAsset(Item("a.mp4", 1, true, true)), "");
    EXPECT_EQ(empty.RemoveAsset(Item("a.mp4", 1, true, true)), "");
    const std::string other = mFolder.Path("other.fcpxml");
    // Well-formed XML with a different root. Load accepts it, since it does not insist on an
    // fcpxml root, and AddFile still answers true.
    std::ofstream(other) << "<root><library/></root>";
    EXPECT_TRUE(project.Load(other));
    EXPECT_TRUE(project.AddFile(Item("a.mp4", 1, true, true)));
}

}  // namespace

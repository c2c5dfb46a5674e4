/*
 * Parses and writes desktop entry texts, then lists, adds and removes such entries as files in an
 * autostart folder. The parser and the writer are tested first on plain strings, including a round
 * trip from one to the other. The list tests then work in a temporary folder, where files are
 * written directly and read back through the list, or the other way round. One test hands a
 * generated file to the external desktop-file-validate program, which has to be installed for it
 * to pass.
 */
#include "platform/coreservices/LSAutostartFileList.h"
#include "platform/coreservices/LSDesktopEntry.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class LSAutostartFileListTest : public testing::Test {
protected:
    // Each mkdir makes a single level, so the parent comes first. Their results are ignored
    // because the folders already exist from the second call on.
    void Write(const std::string& name, const std::string& text)
    {
        mkdir(mTemporary.Path("config").c_str(), 0700);
        mkdir(mFolder.c_str(), 0700);
        std::ofstream(mFolder + "/" + name) << text;
    }
    // A missing file reads as empty text, so a search in the result then finds nothing.
    std::string Read(const std::string& name)
    {
        std::ifstream file(mFolder + "/" + name);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The order of these three members matters: the folder path is built from the temporary folder
    // and the list from that path, and members are initialised in the order they are declared.
    CTestTemporaryFolder mTemporary{"autostart"};
    std::string mFolder = mTemporary.Path("config/autostart");
    LSAutostartFileList mList{mFolder};
};

TEST(LSDesktopEntryTest, ReadsNameAndProgramThroughTheEscapes)
{
    // Escapes are undone in two layers. In the third case the file holds six backslashes before
    // the dollar sign: the string layer leaves three, the quoting layer turns those and the dollar
    // sign into \$, and %% becomes %. A separate %U argument is dropped, but one glued to the path
    // leaves no program, as does an unterminated quote.
    const struct {
        const char* text;
        const char* name;
        const char* program;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Pontaro\nExec=\"/opt/p o/pontaro\"\n", "Pontaro", "/opt/p o/pontaro"},
        {"[Desktop Entry]\nName=A\\sB\nExec=/usr/bin/obs --startreplaybuffer\n", "A B", "/usr/bin/obs"},
        {"[Desktop Entry]\nExec=\"/x/a\\\\\\\\\\\\$b%%c\"\n", "", "/x/a\\$b%c"},
        {"[Desktop Entry]\nExec=\"/unterminated\n", "", ""},
        {"[Desktop Entry]\nExec=/usr/bin/app %U\n", "", "/usr/bin/app"},
        {"[Desktop Entry]\nExec=/usr/bin/app%U\n", "", ""},
        {"[Other]\nName=X\n[Desktop Entry]\nName=Y\nName[de]=Z\n", "Y", ""},
    };
    for (const auto& entry : cases) {
        const std::optional<LSDesktopEntry> parsed = LSDesktopEntry::Parse(entry.text);
        // An unusable Exec line still gives an entry, only with an empty program. Parsing fails as
        // a whole when the [Desktop Entry] group is absent.
        ASSERT_TRUE(parsed) << entry.text;
        EXPECT_EQ(parsed->name, entry.name) << entry.text;
        EXPECT_EQ(parsed->program, entry.program) << entry.text;
    }
    EXPECT_FALSE(LSDesktopEntry::Parse("Name=Pontaro\n"));
    EXPECT_FALSE(LSDesktopEntry::Parse(""));
}

TEST(LSDesktopEntryTest, MadeEntriesReadBackAndRefuseUnsafeTexts)
{
    // The last path gathers the characters that need escaping in an Exec value, so it comes back
    // unchanged only if Make and Parse agree on both layers.
    for (const char* program : {"/usr/bin/pontaro", "/opt/My Apps/pontaro", "/x/$HOME/`id`/\"q\"/back\\slash/100%"}) {
        const std::optional<std::string> text = LSDesktopEntry::Make("Pontaro", program);
        ASSERT_TRUE(text) << program;
        const std::optional<LSDesktopEntry> parsed = LSDesktopEntry::Parse(*text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->type, "Application");
        EXPECT_EQ(parsed->name, "Pontaro");
        EXPECT_EQ(parsed->program, program);
    }
    EXPECT_FALSE(LSDesktopEntry::Make("Pontaro", "relative/pontaro"));
    // A line break would end the value and start a new key in the file, so Make refuses it in the
    // program as well as in the name.
    EXPECT_FALSE(LSDesktopEntry::Make("Pontaro", "/usr/bin/a\nExec=/bin/evil"));
    EXPECT_FALSE(LSDesktopEntry::Make("Pon\ntaro", "/usr/bin/pontaro"));
    EXPECT_FALSE(LSDesktopEntry::Make("", "/usr/bin/pontaro"));
}

TEST_F(LSAutostartFileListTest, ListsEntriesInFileNameOrderAndSkipsOthers)
{
    // Written in reverse, so the order checked below cannot come from the order of creation.
    Write("zz.desktop", "[Desktop Entry]\nType=Application\nName=Z\nExec=/usr/bin/z\n");
    Write("aa.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=/usr/bin/a\n");
    Write("hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nExec=/usr/bin/h\nHidden=true\n");
    Write("link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://x\n");
    Write("notes.txt", "[Desktop Entry]\nType=Application\nName=T\nExec=/usr/bin/t\n");
    Write("broken.desktop", "\x01\x02 garbage");
    const std::vector<LSSharedFileListItem> items = mList.snapshot();
    // Only zz and aa remain: the others are hidden, a link, without the .desktop suffix, or
    // unreadable as an entry.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].displayName, "A");
    EXPECT_EQ(items[0].url, "file:///usr/bin/a");
    EXPECT_EQ(items[1].displayName, "Z");
}

TEST_F(LSAutostartFileListTest, InsertsBesideForeignEntriesAndRemovesOnlyItsOwnFolder)
{
    // Another program's entry takes the first name.
    Write("pontaro.desktop", "[Desktop Entry]\nType=Application\nName=Pontaro\nExec=/usr/bin/other\n");
    ASSERT_TRUE(mList.insertLast("Pontaro", "/opt/pontaro/bin/pontaro"));
    // The taken name is left untouched and the new entry goes to the same name with -2 added.
    EXPECT_NE(Read("pontaro.desktop").find("/usr/bin/other"), std::string::npos);
    EXPECT_NE(Read("pontaro-2.desktop").find("Exec=\"/opt/pontaro/bin/pontaro\""), std::string::npos);
    // File-name order: "pontaro-2" sorts before "pontaro".
    std::vector<LSSharedFileListItem> items = mList.snapshot();
    ASSERT_EQ(items.size(), 2u);
    // The suffix decides the order: '-' is 0x2D and '.' is 0x2E.
    EXPECT_EQ(items[0].url, "file:///opt/pontaro/bin/pontaro");
    EXPECT_EQ(items[1].url, "file:///usr/bin/other");
    EXPECT_TRUE(mList.remove(items[0]));
    // The file is already gone, so removing the same item again reports failure.
    EXPECT_FALSE(mList.remove(items[0]));
    EXPECT_FALSE(mList.remove({"Pontaro", "file:///etc/passwd", "/etc/passwd"}));
    EXPECT_EQ(mList.snapshot().size(), 1u);
    EXPECT_FALSE(mList.insertLast("Pontaro", "pontaro"));
}

TEST_F(LSAutostartFileListTest, MadeEntriesPassTheDesktopFileValidator)
{
    ASSERT_TRUE(mList.insertLast("Pontaro", "/opt/My Apps/pontaro"));
    // The single quotes keep the path one shell argument, and 2>&1 is needed because popen reads
    // only standard output.
    const std::string command = "desktop-file-validate '" + mFolder + "/pontaro.desktop' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // This only shows that the shell was started. If the validator is missing, the shell exits
    // with a non-zero status and the pclose check fails.
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
}

} // namespace

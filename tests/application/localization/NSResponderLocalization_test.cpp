/*
 * Localises small hand-built windows, views and menus in both modes: replacing texts from the
 * German fixture table, and printing the English texts as a strings table. A window's English
 * title serves as the key prefix for the controls inside it, while menu items use their plain
 * text. Objects that have been handled are marked, and a later pass leaves marked ones alone. The
 * replacing tests share a fixture class that sets up the environment; the print tests capture
 * stdout, compare it character by character and feed it back to the strings reader.
 */
#include "application/localization/HXStringsDump.h"
#include "application/localization/NSMenuItemLocalization.h"
#include "application/localization/NSMenuLocalization.h"
#include "application/localization/NSResponderLocalization.h"
#include "application/localization/NSWindowUnlocalizedWindowTitle.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSWindowController.h"
#include "platform/foundation/NSStringsFile.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kFixtureBundle = std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/localization/Fixture.bundle";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The strings reader's view of a dump; it must hold exactly the pairs.
void ExpectReadsBackAs(const std::string& dump, const Pairs& pairs)
{
    auto read = NSStringsFile::dictionaryWithData(dump);
    // ASSERT_TRUE leaves this helper but not the calling test. It keeps the next line from
    // dereferencing an empty result.
    ASSERT_TRUE(read) << dump;
    // A map has no order and folds repeated keys, so order and repetition are checked by the text
    // comparison that precedes each call.
    EXPECT_EQ(*read, (std::map<std::string, std::string>(pairs.begin(), pairs.end()))) << dump;
}

// The German fixture table for lookups, also as the main bundle (tooltips).
class InterfaceLocalizationTest : public testing::Test {
protected:
    // Runs after the members are constructed, so mSaved has seen the old values before they are
    // overwritten here.
    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
        setenv("LANGUAGE", "de", 1);
        // Tooltips and calls without a bundle go to the main bundle, which this variable points at
        // the same fixture.
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", (kFixtureBundle + "/Contents/Resources").c_str(), 1);
        mBundle = NSBundle::bundleWithPath(kFixtureBundle);
    }

    // Without a title setTitle is not called at all, which differs from setting an empty one: a
    // window that never got a title is known by its autosave name, while one with an empty title
    // gives no prefix.
    static std::shared_ptr<NSWindow> Window(std::optional<std::string> title, const NSViewPtr& content)
    {
        auto window = std::make_shared<NSWindow>();
        if (title)
            window->setTitle(*title);
        window->setContentView(content);
        return window;
    }

    // A template, so that pointers to different view classes can be passed together. The fold adds
    // them in argument order, which is also their order as subviews.
    template <class... Views>
    static NSViewPtr Content(const Views&... views)
    {
        auto content = std::make_shared<NSView>();
        (content->addSubview(views), ...);
        return content;
    }

    // Has to list every variable that SetUp changes, so a new one there needs its name here too.
    CTestSavedEnvironment mSaved{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "PONTARO_MAIN_BUNDLE_RESOURCES"};
    std::shared_ptr<NSBundle> mBundle;
};

// The prefix must come from the English title even though the window's own title is translated in
// the same pass. "Export…" loses its ellipsis, is found as "Fixture_Export" and becomes
// "Exportieren…"; a prefix taken from the new title "Vorlage" would miss that entry.
TEST_F(InterfaceLocalizationTest, ControlsAreLookedUpUnderTheirWindowsEnglishTitle)
{
    auto button = std::make_shared<NSButton>("Export…");
    auto label = NSTextField::labelWithString("Name:");
    auto popUp = std::make_shared<NSPopUpButton>();
    popUp->addItemWithTitle("First");
    auto matrix = std::make_shared<NSMatrix>();
    matrix->addCell(std::make_shared<NSCell>("Left"));
    matrix->addCell(std::make_shared<NSCell>(""));
    auto box = std::make_shared<NSBox>("Options");
    auto content = Content(button, label, popUp, matrix, box);
    content->setToolTip("Tip");
    auto window = Window("Fixture", content);

    NSResponderLocalization::localize(*window, mBundle);
    EXPECT_EQ(window->title(), "Vorlage");
    // The English title stays available after title() has turned German.
    EXPECT_EQ(NSWindowUnlocalizedWindowTitle::unlocalizedWindowTitle(*window), "Fixture");
    // "Fixture_Export" with the token put back.
    EXPECT_EQ(button->title(), "Exportieren…");
    // No "Fixture_Name": the plain key, with its colon.
    EXPECT_EQ(label->stringValue(), "Vorname:");
    // Menu items never take the window's prefix.
    EXPECT_EQ(popUp->menu()->itemAtIndex(0)->title(), "Erste");
    EXPECT_EQ(matrix->cells()[0]->title(), "Links");
    EXPECT_EQ(matrix->cells()[1]->title(), "");
    EXPECT_EQ(box->title(), "Optionen");
    EXPECT_EQ(content->toolTip(), "Hinweis");
    // The box and the pop-up's menu show that the mark reaches nested objects and not just the
    // window the call was made on. The casts give the list one element type.
    for (const NSObject* object : {static_cast<const NSObject*>(window.get()), static_cast<const NSObject*>(box.get()),
                                   static_cast<const NSObject*>(popUp->menu().get())})
        EXPECT_TRUE(NSResponderLocalization::isLocalized(*object));
}

// "Export" has two translations in the fixture: "Exportieren" under the prefix Fixture and
// "Ausführen" under the plain key. The button's text therefore tells which key was used.
TEST_F(InterfaceLocalizationTest, AnUntitledWindowOrAViewOutsideAnyWindowGivesNoPrefix)
{
    auto untitledButton = std::make_shared<NSButton>("Export…");
    auto label = NSTextField::labelWithString("Name:");
    auto untitled = Window("", Content(untitledButton, label));
    NSResponderLocalization::localize(*untitled, mBundle);
    EXPECT_EQ(untitledButton->title(), "Ausführen…");
    EXPECT_EQ(label->stringValue(), "Vorname:");

    // A view controller's view is localised before it joins a window, and
    // is not localised again with the window.
    auto early = std::make_shared<NSButton>("Export…");
    // At this point the view has no window, so there is no title to build a prefix from.
    NSViewPtr view = Content(early);
    NSResponderLocalization::localize(*view, mBundle);
    EXPECT_EQ(early->title(), "Ausführen…");
    // The view now sits one level down in a window whose prefix would have given "Exportieren…",
    // but it already carries the mark.
    auto later = Window("Fixture", Content(view));
    NSResponderLocalization::localize(*later, mBundle);
    EXPECT_EQ(early->title(), "Ausführen…");
}

// The autosave name stands in for the missing English title: it is reported as the unlocalised
// title, looked up itself, and its translation "Automatisch" is set as the title. The button gets
// the text of the plain key.
TEST_F(InterfaceLocalizationTest, AWindowWithoutTitleObjectIsKnownByItsAutosaveName)
{
    auto button = std::make_shared<NSButton>("Export…");
    auto window = Window(std::nullopt, Content(button));
    // Has to be set before localize, which reads it during the pass.
    window->setFrameAutosaveName("Autosave");
    NSResponderLocalization::localize(*window, mBundle);
    EXPECT_EQ(NSWindowUnlocalizedWindowTitle::unlocalizedWindowTitle(*window), "Autosave");
    EXPECT_EQ(window->title(), "Automatisch");
    EXPECT_EQ(button->title(), "Ausführen…");
}

// The bundle argument is left out here. "Unknown text…" has its ellipsis cut for the lookup,
// nothing is found, and the token goes back on, so the visible text is unchanged.
TEST_F(InterfaceLocalizationTest, ANullBundleIsTheMainBundleAndMissingTextsStayEnglish)
{
    auto button = std::make_shared<NSButton>("Unknown text…");
    auto empty = std::make_shared<NSButton>("");
    auto window = Window("Untranslated", Content(button, empty));
    NSResponderLocalization::localize(*window);
    EXPECT_EQ(window->title(), "Untranslated");
    EXPECT_EQ(button->title(), "Unknown text…");
    EXPECT_EQ(empty->title(), "");

    // A responder of no known kind is only marked.
    auto controller = std::make_shared<NSWindowController>();
    NSResponderLocalization::localize(*controller);
    EXPECT_TRUE(NSResponderLocalization::isLocalized(*controller));
}

TEST_F(InterfaceLocalizationTest, LocalisingTwiceDoesNothingAndPrintsNothing)
{
    auto menu = std::make_shared<NSMenu>("File");
    menu->addItem(std::make_shared<NSMenuItem>("Open…"));
    NSMenuLocalization::localize(*menu, mBundle);
    EXPECT_EQ(menu->title(), "Ablage");
    EXPECT_EQ(menu->itemAtIndex(0)->title(), "Öffnen…");
    // The English title is put back by hand to make a second pass visible: if the mark were
    // ignored, the menu would turn into "Ablage" again.
    menu->setTitle("File");
    // gtest allows one stdout capture at a time, so each capture has to be read out before the
    // next one starts.
    testing::internal::CaptureStdout();
    NSMenuLocalization::localize(*menu, mBundle, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(menu->title(), "File");

    auto window = Window("Fixture", Content(std::make_shared<NSButton>("Export…")));
    NSResponderLocalization::localize(*window, mBundle);
    testing::internal::CaptureStdout();
    // The window was marked by the replacing pass, and that same mark silences the print mode.
    // Printing therefore needs objects that have not been localised yet.
    NSResponderLocalization::localize(*window, mBundle, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(window->title(), "Vorlage");
}

// A separator has no text to translate, so the call returns without setting the mark, even in
// print mode.
TEST_F(InterfaceLocalizationTest, SeparatorsAreNeverMarked)
{
    NSMenuItemPtr separator = NSMenuItem::separatorItem();
    NSMenuItemLocalization::localize(*separator, mBundle, true);
    EXPECT_FALSE(NSResponderLocalization::isLocalized(*separator));
}

// The print mode of a window with every kind of control: the plain lines
// for plain texts, escapes where a text has a quote or a backslash.
TEST(InterfaceLocalizationDumpTest, AWindowDumpReadsBackAsExactlyThePairsPrinted)
{
    // The folder holds no tables, so nothing in the dump can come from a translation.
    CTestTemporaryFolder empty("bundle");
    auto bundle = NSBundle::bundleWithPath(empty.GetPath());
    auto popUp = std::make_shared<NSPopUpButton>();
    popUp->addItemWithTitle("First");
    popUp->addItemWithTitle("Second…");
    popUp->menu()->addItem(NSMenuItem::separatorItem());
    auto matrix = std::make_shared<NSMatrix>();
    // The middle cell has no title and gets no line in the dump, which goes straight from Left to
    // Right.
    for (const char* title : {"Left", "", "Right:"})
        matrix->addCell(std::make_shared<NSCell>(title));
    auto box = std::make_shared<NSBox>("Options");
    box->addSubview(std::make_shared<NSTextField>("Say \"hi\""));
    box->addSubview(std::make_shared<NSTextField>("C:\\temp"));
    auto content = std::make_shared<NSView>();
    // Tooltips are left out of the dump, so this text must not turn up below.
    content->setToolTip("Never printed");
    for (const NSViewPtr& view : std::vector<NSViewPtr>{std::make_shared<NSButton>("Export…"),
                                                         NSTextField::labelWithString("Name:"), popUp, matrix, box})
        content->addSubview(view);
    auto window = std::make_shared<NSWindow>();
    window->setTitle("Fixture");
    window->setContentView(content);

    testing::internal::CaptureStdout();
    NSResponderLocalization::localize(*window, bundle, true);
    const std::string dump = testing::internal::GetCapturedStdout();
    // The lines follow the walk through the window: its title, then the content's subviews in
    // order, and the box's title before the box's own subviews. "Export…" is printed without its
    // token as "Fixture_Export" = "Export", with the prefix in the key and not in the value. The
    // pop-up's menu opens a section of its own and its items carry no prefix.
    EXPECT_EQ(dump, "\n/* Window: Fixture */\n\"Fixture\" = \"Fixture\";\n"
                    "\"Fixture_Export\" = \"Export\";\n"
                    "\"Fixture_Name\" = \"Name\";\n"
                    "\n/* NSMenu:  */\n\"\" = \"\";\n"
                    "\"First\" = \"First\";\n"
                    "\"Second\" = \"Second\";\n"
                    "\"Fixture_Left\" = \"Left\";\n"
                    "\"Fixture_Right\" = \"Right\";\n"
                    "\"Fixture_Options\" = \"Options\";\n"
                    "\"Fixture_Say \\\"hi\\\"\" = \"Say \\\"hi\\\"\";\n"
                    "\"Fixture_C:\\\\temp\" = \"C:\\\\temp\";\n");
    // These are the texts after the reader has undone the escapes, so a backslash that is doubled
    // in the dump is single again here.
    ExpectReadsBackAs(dump, {{"Fixture", "Fixture"},
                             {"Fixture_Export", "Export"},
                             {"Fixture_Name", "Name"},
                             {"", ""},
                             {"First", "First"},
                             {"Second", "Second"},
                             {"Fixture_Left", "Left"},
                             {"Fixture_Right", "Right"},
                             {"Fixture_Options", "Options"},
                             {"Fixture_Say \"hi\"", "Say \"hi\""},
                             {"Fixture_C:\\temp", "C:\\temp"}});
}

// A submenu is printed where its holder stands, between "Open" and "Quit". "Quit" belongs to the
// outer menu but follows the submenu's entries, as no new header is printed on the way back. The
// holder and its submenu share the text "Recent", which appears as one entry.
TEST(InterfaceLocalizationDumpTest, AMenuDumpGivesEachSubmenuItsOwnHeader)
{
    CTestTemporaryFolder empty("bundle");
    auto bundle = NSBundle::bundleWithPath(empty.GetPath());
    auto recent = std::make_shared<NSMenu>("Recent");
    recent->addItem(std::make_shared<NSMenuItem>("One"));
    recent->addItem(std::make_shared<NSMenuItem>("Two:"));
    auto holder = std::make_shared<NSMenuItem>("Recent");
    holder->setSubmenu(recent);
    auto menu = std::make_shared<NSMenu>("File…");
    menu->addItem(std::make_shared<NSMenuItem>("Open…"));
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(holder);
    menu->addItem(std::make_shared<NSMenuItem>("Quit"));

    testing::internal::CaptureStdout();
    NSMenuLocalization::localize(*menu, bundle, true);
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dump, "\n/* NSMenu: File */\n\"File\" = \"File\";\n"
                    "\"Open\" = \"Open\";\n"
                    "\n/* NSMenu: Recent */\n\"Recent\" = \"Recent\";\n"
                    "\"One\" = \"One\";\n"
                    "\"Two\" = \"Two\";\n"
                    "\"Quit\" = \"Quit\";\n");
    ExpectReadsBackAs(dump, {{"File", "File"}, {"Open", "Open"}, {"Recent", "Recent"}, {"One", "One"},
                             {"Two", "Two"}, {"Quit", "Quit"}});
    // Printing changes nothing on screen: the title keeps the ellipsis that the dump leaves out.
    EXPECT_EQ(menu->title(), "File…");
    // The holder is marked although it has no line of its own.
    EXPECT_TRUE(NSResponderLocalization::isLocalized(*holder));
}

TEST(InterfaceLocalizationDumpTest, CommentsAndEntriesStayValidWhateverTheText)
{
    testing::internal::CaptureStdout();
    HXStringsDump::printHeader("Window", "a */ \"b\\");
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dump, "\n/* Window: a * / \"b\\ */\n\"a */ \\\"b\\\\\" = \"a */ \\\"b\\\\\";\n");
    ExpectReadsBackAs(dump, {{"a */ \"b\\", "a */ \"b\\"}});
}

} // namespace

/*
 * Checks the texts of the two nibs against the strings-file form that localisation prints and
 * against the application's English table. Dump builds a nib's window, localises it in print mode
 * and captures what goes to standard output. One test compares that output with fixed
 * expectations, the other looks up each printed key in Localizable.strings, so a text changed in a
 * nib but not in the table fails there.
 */
#include "application/DXUApplicationNibs.h"
#include "application/DXUWindowController.h"
#include "application/KTCCameraAndMicrophonAccessWindowController.h"
#include "application/localization/NSResponderLocalization.h"
#include "platform/appkit/NSNibRegistry.h"
#include "platform/foundation/NSStringsFile.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

const std::string kAccess = "Camera and Microphone Access";

// The print-mode dump of a fresh tree of the nib, against a bundle with no
// tables.
std::string Dump(const std::string& nib, const id& owner)
{
    // The nibs must be registered before the registry can build one by name.
    DXUApplicationNibs::Register();
    auto window = std::dynamic_pointer_cast<NSWindow>(NSNibRegistry::GetInstance().instantiate(nib, owner));
    EXPECT_TRUE(window) << nib;
    // EXPECT only notes the failure, so a missing window is left here with an empty text instead
    // of being dereferenced below.
    if (!window)
        return std::string();
    // The bundle folder is empty, so no translation can replace the nib's own texts.
    CTestTemporaryFolder empty("bundle");
    testing::internal::CaptureStdout();
    NSResponderLocalization::localize(*window, NSBundle::bundleWithPath(empty.GetPath()), true);
    return testing::internal::GetCapturedStdout();
}

TEST(DXUApplicationNibsTest, BothNibsDumpTheirEnglishTextsAsAStringsFile)
{
    const std::string preferences = Dump("DXUWindow", std::make_shared<DXUWindowController>());
    EXPECT_EQ(preferences, "\n/* Window: Preferences */\n\"Preferences\" = \"Preferences\";\n");

    const std::string access = Dump("KTCCameraAndMicrophonAccessWindowController",
                                    std::make_shared<KTCCameraAndMicrophonAccessWindowController>());
    // A key is the window's title, an underscore and the English text, as in "Camera and
    // Microphone Access_Quit" for "Quit". The title itself stands without a prefix.
    const std::map<std::string, std::string> expected = {
        {kAccess, kAccess},
        {kAccess + "_Pontaro needs access to your camera and microphone to capture video and sound.",
         "Pontaro needs access to your camera and microphone to capture video and sound."},
        {kAccess + "_Camera", "Camera"},
        {kAccess + "_Grant Camera Access", "Grant Camera Access"},
        {kAccess + "_Microphone", "Microphone"},
        {kAccess + "_Grant Microphone Access", "Grant Microphone Access"},
        {kAccess + "_Quit", "Quit"},
        {kAccess + "_Continue", "Continue"},
    };
    // The dump is checked for its heading first, since reading it as a dictionary keeps only keys
    // and values.
    EXPECT_EQ(access.rfind("\n/* Window: " + kAccess + " */\n", 0), 0u) << access;
    auto read = NSStringsFile::dictionaryWithData(access);
    ASSERT_TRUE(read) << access;
    EXPECT_EQ(*read, expected);
    auto readPreferences = NSStringsFile::dictionaryWithData(preferences);
    ASSERT_TRUE(readPreferences);
    EXPECT_EQ(*readPreferences, (std::map<std::string, std::string>{{"Preferences", "Preferences"}}));
}

TEST(DXUApplicationNibsTest, TheApplicationsEnglishTableHasEveryKeyTheNibsPrint)
{
    auto table = NSStringsFile::dictionaryWithContentsOfFile(std::string(PONTARO_SOURCE_DIR) +
                                                             "/application/Resources/en.lproj/Localizable.strings");
    ASSERT_TRUE(table);
    for (const std::string& dump : {Dump("DXUWindow", std::make_shared<DXUWindowController>()),
                                    Dump("KTCCameraAndMicrophonAccessWindowController",
                                         std::make_shared<KTCCameraAndMicrophonAccessWindowController>())}) {
        auto printed = NSStringsFile::dictionaryWithData(dump);
        ASSERT_TRUE(printed);
        // The check goes one way: keys in the table that no nib prints are not reported.
        for (const auto& [key, value] : *printed) {
            auto entry = table->find(key);
            ASSERT_NE(entry, table->end()) << key;
            EXPECT_EQ(entry->second, value) << key;
        }
    }
}

} // namespace

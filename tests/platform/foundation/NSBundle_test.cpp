/*
 * Checks how a bundle finds its resource folder, its files, its info dictionary and its localised
 * strings. Tests that only read use the fixture bundle; those that change files build a bundle in
 * a scratch folder. Two lifetimes matter throughout: the environment is consulted again on later
 * calls to the same bundle, while property lists and string tables are kept by the bundle object
 * after the first read. Seeing a changed file therefore takes a new object from bundleWithPath.
 */
#include "platform/foundation/NSBundle.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(NSBundleTest, MainBundleResourcesLieBesideTheExecutableUnlessTheEnvironmentSaysOtherwise)
{
    CTestSavedEnvironment saved({"PONTARO_MAIN_BUNDLE_RESOURCES"});
    unsetenv("PONTARO_MAIN_BUNDLE_RESOURCES");
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->resourcePath(), bundle->bundlePath() + "/Resources");

    CTestTemporaryFolder folder("bundle");
    std::ofstream(folder.Path("default.metallib")) << "x";
    // The bundle object already exists and has answered resourcePath, yet it must follow the
    // variable from now on.
    setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.GetPath().c_str(), 1);
    EXPECT_EQ(bundle->pathForResource("default", "metallib"), folder.Path("default.metallib"));
    EXPECT_EQ(bundle->pathForResource("default", "plist"), "");
    EXPECT_EQ(bundle->pathForResource("default.metallib", ""), folder.Path("default.metallib"));
}

TEST(NSBundleTest, BundleWithPathPrefersItsContentsResourcesFolder)
{
    CTestTemporaryFolder folder("bundle");
    EXPECT_EQ(NSBundle::bundleWithPath(folder.Path("missing")), nullptr);
    auto flat = NSBundle::bundleWithPath(folder.GetPath());
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->resourcePath(), folder.GetPath());
    mkdir(folder.Path("Contents").c_str(), 0755);
    mkdir(folder.Path("Contents/Resources").c_str(), 0755);
    std::ofstream(folder.Path("Contents/Resources/a.json")) << "{}";
    // A new object is made now that Contents/Resources exists. The first one was made, and asked
    // for its path, while the folder was still flat.
    auto nested = NSBundle::bundleWithPath(folder.GetPath());
    EXPECT_EQ(nested->pathForResource("a", "json"), folder.Path("Contents/Resources/a.json"));
    // A folder of that name is no resource, unless it is a bundle.
    EXPECT_EQ(nested->pathForResource("Contents", ""), "");
    mkdir(folder.Path("Contents/Resources/Inner.bundle").c_str(), 0755);
    // A plain file with the bundle extension is the opposite case: only a folder counts as a
    // bundle, so it is not found.
    std::ofstream(folder.Path("Contents/Resources/File.bundle")) << "x";
    EXPECT_EQ(nested->pathForResource("Inner", "bundle"), folder.Path("Contents/Resources/Inner.bundle"));
    EXPECT_EQ(nested->pathForResource("File", "bundle"), "");
}

const std::string kFixtureBundle = std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/localization/Fixture.bundle";

// Replaces the whole file and needs its folder to exist already. Binary mode keeps the bytes as
// given, which matters for the line endings inside the PNG signature.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(NSBundleTest, InfoDictionaryComesFromTheBundlesInfoPlist)
{
    auto bundle = NSBundle::bundleWithPath(kFixtureBundle);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->infoDictionary(),
              nlohmann::json::parse(R"({"CFBundleShortVersionString": "1.2.3", "CFBundleVersion": 42,
                                        "LSUIElement": true})"));

    CTestTemporaryFolder folder("bundle");
    auto flat = NSBundle::bundleWithPath(folder.GetPath());
    // Without an Info.plist the result is an empty object, not null.
    EXPECT_EQ(flat->infoDictionary(), nlohmann::json::object());
    // A broken property list reads as an empty one, and is read only once.
    WriteFile(folder.Path("Info.plist"), "<plist><dict><key>k</key></dict></plist>");
    auto broken = NSBundle::bundleWithPath(folder.GetPath());
    EXPECT_EQ(broken->infoDictionary(), nlohmann::json::object());
    WriteFile(folder.Path("Info.plist"), "<plist><dict><key>k</key><string>v</string></dict></plist>");
    EXPECT_EQ(broken->infoDictionary(), nlohmann::json::object());
    // What was read belongs to the bundle object, not to the path: a second object for the same
    // folder sees the repaired file.
    EXPECT_EQ(NSBundle::bundleWithPath(folder.GetPath())->infoDictionary(), nlohmann::json::parse(R"({"k": "v"})"));
}

TEST(NSBundleTest, TheLocalisationIsTheFirstOfTheEnvironmentsThatTheBundleHas)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    // All four are cleared first, so a value from the machine running the test cannot decide a
    // case.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    auto bundle = NSBundle::bundleWithPath(kFixtureBundle);
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"de", "en"}));
    // Entries are tried from left to right and shortened to what the bundle has: in "fr:de_CH"
    // there is no fr, and de_CH leads to de. With "fr" alone the answer is en, although de comes
    // first in the list of localisations.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "en"}, {"de", "de"}, {"de_AT.UTF-8", "de"}, {"fr:de_CH", "de"}, {"fr", "en"}, {"en_US:de", "en"}};
    for (const auto& [language, expected] : cases) {
        setenv("LANGUAGE", language, 1);
        EXPECT_EQ(bundle->preferredLocalization(), expected) << language;
    }
    unsetenv("LANGUAGE");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(bundle->preferredLocalization(), "de");
    // LC_MESSAGES outranks LANG, so en_GB now wins over de_DE and is shortened to en.
    setenv("LC_MESSAGES", "en_GB", 1);
    EXPECT_EQ(bundle->preferredLocalization(), "en");
}

TEST(NSBundleTest, LocalizedStringsComeFromThePreferredLocalisationsTable)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    setenv("LANGUAGE", "de", 1);
    auto bundle = NSBundle::bundleWithPath(kFixtureBundle);
    // The literal is split because the f after \x96 is a hex digit and would otherwise be read as
    // part of the escape.
    EXPECT_EQ(bundle->localizedStringForKey("Open", "", ""), "\xC3\x96" "ffnen\xE2\x80\xA6");
    EXPECT_EQ(bundle->localizedStringForKey("Start", "x", "Localizable"), "Starten");
    EXPECT_EQ(bundle->localizedStringForKey("Missing", "Default", ""), "Default");
    EXPECT_EQ(bundle->localizedStringForKey("Missing", "", ""), "Missing");
    // A table that does not exist gives the default, just as a missing key does, even though
    // "Open" is in the standard table.
    EXPECT_EQ(bundle->localizedStringForKey("Open", "Default", "NoSuchTable"), "Default");
    // The same bundle object now has to answer from the English table, so the language is not
    // fixed by the first lookup.
    setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(bundle->localizedStringForKey("Quit", "", ""), "Quit Pontaro");
}

TEST(NSBundleTest, AnUnreadableTableGivesDefaultsAndIsReadOnce)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    setenv("LANGUAGE", "en", 1);
    CTestTemporaryFolder folder("bundle");
    mkdir(folder.Path("en.lproj").c_str(), 0755);
    // The entry breaks off before its value, so the table cannot be parsed.
    WriteFile(folder.Path("en.lproj/Localizable.strings"), "\"k\" = ");
    auto bundle = NSBundle::bundleWithPath(folder.GetPath());
    EXPECT_EQ(bundle->localizedStringForKey("k", "fallback", ""), "fallback");
    WriteFile(folder.Path("en.lproj/Localizable.strings"), "\"k\" = \"v\";");
    // The file is valid now, but this object has kept the failed read and still answers with the
    // fallback.
    EXPECT_EQ(bundle->localizedStringForKey("k", "fallback", ""), "fallback");
    EXPECT_EQ(NSBundle::bundleWithPath(folder.GetPath())->localizedStringForKey("k", "", ""), "v");
}

TEST(NSBundleTest, FindsLocalisedResourcesAndPNGImages)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    setenv("LANGUAGE", "de", 1);
    CTestTemporaryFolder folder("bundle");
    mkdir(folder.Path("de.lproj").c_str(), 0755);
    mkdir(folder.Path("Sub").c_str(), 0755);
    mkdir(folder.Path("Sub/de.lproj").c_str(), 0755);
    WriteFile(folder.Path("de.lproj/Only.txt"), "x");
    WriteFile(folder.Path("Sub/de.lproj/Deep.txt"), "x");
    // These eight bytes are the standard PNG signature. Fake.png has the right extension but
    // begins like a GIF, so it shows that the content is checked and not only the name.
    WriteFile(folder.Path("Icon.png"), std::string("\x89PNG\r\n\x1A\n", 8) + "rest");
    WriteFile(folder.Path("Fake.png"), "GIF89a");
    auto bundle = NSBundle::bundleWithPath(folder.GetPath());
    // With no localisation named, the preferred one is searched, here de from LANGUAGE.
    EXPECT_EQ(bundle->pathForResource("Only", "txt"), folder.Path("de.lproj/Only.txt"));
    EXPECT_EQ(bundle->pathForResource("Only", "txt", "", "de"), folder.Path("de.lproj/Only.txt"));
    EXPECT_EQ(bundle->pathForResource("Only", "txt", "", ""), "");
    // A localisation that is named is taken exactly: asking for en does not fall back to the file
    // in de.lproj.
    EXPECT_EQ(bundle->pathForResource("Only", "txt", "", "en"), "");
    // The subfolder comes before the localisation folder in the path: Sub/de.lproj, not
    // de.lproj/Sub.
    EXPECT_EQ(bundle->pathForResource("Deep", "txt", "Sub", "de"), folder.Path("Sub/de.lproj/Deep.txt"));
    EXPECT_EQ(bundle->pathForImageResource("Icon"), folder.Path("Icon.png"));
    EXPECT_EQ(bundle->pathForImageResource("Fake"), "");
    EXPECT_EQ(bundle->pathForImageResource("Missing"), "");
}

} // namespace

/*
 * Checks how a text becomes its translation from a bundle's string tables: a trailing ellipsis or
 * colon is cut off, the rest is looked up as the key, and the token is put back on the answer. A
 * parameterised test runs one row at a time through one of three entry points, with the language
 * chosen either by LANGUAGE or by a preferred list set on the bundle. The single tests after it
 * cover the cutting itself, the main bundle, the caching of the preferred table and the current
 * locale. The language comes from the process environment, so a test that changes variables names
 * them in a CTestSavedEnvironment first.
 */
#include "application/localization/NSBundleLocalization.h"
#include "application/localization/NSStringHXFoundation.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The build has to define PONTARO_SOURCE_DIR as a string, or this file does not compile.
const std::string kFixtureBundle = std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/localization/Fixture.bundle";
const std::string kEllipsis = "\u2026";

// Which lookup a case runs: ls-style on a text, the prefixed lookup of a
// text (its token cut off first), or hx_localizedStringForKey with a default.
enum class Call { Text, Prefixed, Raw };

// One row of the lookup table. The name also becomes the gtest case name, so it must be unique and
// hold only letters and digits.
struct LookupCase {
    const char* name;
    // The platform's choice of language through LANGUAGE, or preferred
    // localisations on the bundle (then LANGUAGE is "en").
    const char* language;
    // When this is set, language is not read, which is why such rows can leave it null.
    std::optional<std::vector<std::string>> preferred;
    Call call;
    std::string text;
    // The key prefix for Prefixed and the default value for Raw; Text rows do not read it.
    std::string prefixOrDefault;
    std::string expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LookupCase.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class NSBundleLocalizationLookup : public testing::TestWithParam<LookupCase> {
protected:
    // A member, so it is built before the test body changes the environment. The list has to name
    // every variable the body sets or unsets.
    CTestSavedEnvironment mSaved{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
};

TEST_P(NSBundleLocalizationLookup, AnswersTheTranslationWithItsToken)
{
    const LookupCase& c = GetParam();
    // Cleared so that the answer depends on LANGUAGE alone and not on the shell that starts the
    // tests.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        unsetenv(name);
    // With a preferred list the platform is set to English, so a German answer can come from the
    // list alone. The choice also keeps a null language from reaching setenv.
    setenv("LANGUAGE", c.preferred ? "en" : c.language, 1);
    auto bundle = NSBundle::bundleWithPath(kFixtureBundle);
    ASSERT_TRUE(bundle);
    if (c.preferred)
        NSBundleLocalization::hx_setPreferredLocalizations(*bundle, c.preferred);

    std::string result;
    switch (c.call) {
    case Call::Text:
        result = NSStringHXFoundation::localizedString(c.text, bundle);
        break;
    case Call::Prefixed: {
        // The cut shortens the string in place, so it works on a copy of the const row. "Start…"
        // leaves the key "Start" and the token "…"; with the prefix Other the prefixed key is
        // missing, the plain key gives "Starten", and the token makes it "Starten…".
        std::string key = c.text;
        const auto token = NSBundleLocalization::preflightTokenOfLocalizationKey(&key);
        result = NSBundleLocalization::localizedStringForKey(*bundle, key, key, c.prefixOrDefault, token);
        break;
    }
    case Call::Raw:
        result = NSBundleLocalization::hx_localizedStringForKey(*bundle, c.text, c.prefixOrDefault, "");
        break;
    }
    EXPECT_EQ(result, c.expected);
}

const std::vector<std::string> kGerman = {"de"};

// The rows depend on the fixture having an English and a German table and none for "fr"; adding
// one could break the rows that use that language. In "a:…" just the ellipsis goes, so the key is
// "a:", its translation is "Ein Doppelpunkt", and the ellipsis is added again.
INSTANTIATE_TEST_SUITE_P(
    TwoLanguages, NSBundleLocalizationLookup,
    testing::Values(
        // Tokens: cut off for the lookup, put back unless already there.
        LookupCase{"EllipsisAppended", "en", std::nullopt, Call::Text, "Preferences…", "", "Preferences…"},
        LookupCase{"EllipsisAppendedGerman", "de", std::nullopt, Call::Text, "Preferences…", "", "Einstellungen…"},
        LookupCase{"EllipsisNotDoubled", "de", std::nullopt, Call::Text, "Open…", "", "Öffnen…"},
        LookupCase{"EllipsisNotDoubledPreferred", nullptr, kGerman, Call::Text, "Open…", "", "Öffnen…"},
        LookupCase{"ColonCutAndPutBack", "en", std::nullopt, Call::Text, "Quit:", "", "Quit Pontaro:"},
        LookupCase{"OnlyOneTokenRemoved", "de", std::nullopt, Call::Text, "a:…", "", "Ein Doppelpunkt…"},
        LookupCase{"OnlyTheTokenIsTheEmptyKey", "de", std::nullopt, Call::Text, "…", "", "…"},
        LookupCase{"NoTokenPlainKey", "de", std::nullopt, Call::Text, "Start", "", "Starten"},
        LookupCase{"MissingKeepsTheWholeText", "de", std::nullopt, Call::Text, "Missing…", "", "Missing…"},
        LookupCase{"MissingPreferredGivesKeyAndToken", nullptr, kGerman, Call::Text, "Missing:", "", "Missing:"},
        // The platform's choice of language: region, then language, else "en".
        LookupCase{"RegionFallsBackToLanguage", "de_AT.UTF-8", std::nullopt, Call::Text, "Start", "", "Starten"},
        LookupCase{"UnknownLanguageIsEnglish", "fr", std::nullopt, Call::Text, "Quit", "", "Quit Pontaro"},
        // Preferred localisations override the platform and go in order.
        LookupCase{"PreferredFirstWithATable", nullptr, std::vector<std::string>{"fr", "de"}, Call::Text, "Quit", "",
                   "Pontaro beenden"},
        LookupCase{"PreferredWithoutAnyTableGivesKeys", nullptr, std::vector<std::string>{"fr"}, Call::Text,
                   "Preferences…", "", "Preferences…"},
        // Prefixes: the prefixed key when the table has it, else the plain key.
        LookupCase{"PrefixedKeyFound", "de", std::nullopt, Call::Prefixed, "Start", "Main", "Start vom Hauptfenster"},
        LookupCase{"PrefixedKeyMissingUsesPlain", "de", std::nullopt, Call::Prefixed, "Start…", "Other", "Starten…"},
        LookupCase{"PrefixedKeyFoundPreferred", nullptr, kGerman, Call::Prefixed, "Start:", "Main",
                   "Start vom Hauptfenster:"},
        LookupCase{"PrefixedKeyMissingUsesPlainPreferred", nullptr, kGerman, Call::Prefixed, "Start", "Other",
                   "Starten"},
        LookupCase{"EmptyPrefixIsThePlainKey", "en", std::nullopt, Call::Prefixed, "Start", "", "Start"},
        LookupCase{"PrefixedNeitherFound", "de", std::nullopt, Call::Prefixed, "Nowhere", "Main", "Nowhere"},
        // A missing key: the default on the platform path, the key itself on
        // the preferred path.
        LookupCase{"PlatformMissingGivesDefault", "de", std::nullopt, Call::Raw, "Missing", "Fallback", "Fallback"},
        LookupCase{"PlatformMissingWithoutDefaultGivesKey", "de", std::nullopt, Call::Raw, "Missing", "", "Missing"},
        LookupCase{"PreferredMissingIgnoresDefault", nullptr, kGerman, Call::Raw, "Missing", "Fallback", "Missing"},
        LookupCase{"PreferredFound", nullptr, kGerman, Call::Raw, "Quit", "Fallback", "Pontaro beenden"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// The function has two results: the token it returns and the key it shortens through the pointer.
// A null pointer or a text without a token gives nullopt and changes nothing.
TEST(NSBundleLocalizationTest, PreflightCutsAtMostOneTokenOffAKey)
{
    EXPECT_EQ(NSBundleLocalization::preflightTokenOfLocalizationKey(nullptr), std::nullopt);
    std::string empty;
    EXPECT_EQ(NSBundleLocalization::preflightTokenOfLocalizationKey(&empty), std::nullopt);
    std::string plain = "Plain";
    EXPECT_EQ(NSBundleLocalization::preflightTokenOfLocalizationKey(&plain), std::nullopt);
    EXPECT_EQ(plain, "Plain");
    // The last token goes and the colon before it stays, so the key to look up is "Both:".
    std::string both = "Both:…";
    EXPECT_EQ(NSBundleLocalization::preflightTokenOfLocalizationKey(&both), kEllipsis);
    EXPECT_EQ(both, "Both:");
    // The key may end up empty, but the token is still returned, so a caller can rebuild the text.
    std::string onlyToken = "…";
    EXPECT_EQ(NSBundleLocalization::preflightTokenOfLocalizationKey(&onlyToken), kEllipsis);
    EXPECT_EQ(onlyToken, "");
}

// ls takes no bundle, so the main bundle has to be pointed at the fixture before the first call.
TEST(NSBundleLocalizationTest, LsUsesTheMainBundleInBothTextForms)
{
    CTestSavedEnvironment saved({"LANGUAGE", "PONTARO_MAIN_BUNDLE_RESOURCES"});
    setenv("LANGUAGE", "de", 1);
    // The variable names the resources folder itself and not the bundle around it.
    setenv("PONTARO_MAIN_BUNDLE_RESOURCES", (kFixtureBundle + "/Contents/Resources").c_str(), 1);
    EXPECT_EQ(NSStringHXFoundation::ls(std::string("Preferences…")), "Einstellungen…");
    EXPECT_EQ(NSStringHXFoundation::ls(u"Quit:"), u"Pontaro beenden:");
}

// The table is rewritten on disk between lookups, so the answer shows whether it came from the
// cache or from the file.
TEST(NSBundleLocalizationTest, ThePreferredTableIsCachedUntilTheLocalisationsChange)
{
    CTestTemporaryFolder folder("strings");
    mkdir(folder.Path("de.lproj").c_str(), 0755);
    const std::string table = folder.Path("de.lproj/Localizable.strings");
    // The stream is a temporary that dies at the end of the statement, so the file is flushed and
    // closed before a lookup reads it.
    std::ofstream(table) << "\"k\" = \"first\";";
    auto bundle = NSBundle::bundleWithPath(folder.GetPath());
    EXPECT_EQ(NSBundleLocalization::hx_preferredLocalization(*bundle), std::nullopt);

    std::vector<std::string> list = {"de"};
    NSBundleLocalization::hx_setPreferredLocalizations(*bundle, list);
    // The bundle keeps its own copy of the list; growing the caller's vector must not show there.
    list.push_back("en");
    EXPECT_EQ(NSBundleLocalization::hx_preferredLocalization(*bundle), (std::vector<std::string>{"de"}));
    EXPECT_EQ(NSBundleLocalization::hx_localizedStringForKey(*bundle, "k", "", ""), "first");
    std::ofstream(table) << "\"k\" = \"second\";";
    // The file now says "second", but the table read for the lookup before is still in use, also
    // when it is asked for by name.
    EXPECT_EQ(NSBundleLocalization::hx_localizedStringForKey(*bundle, "k", "", "Localizable"), "first");
    // Setting an equal list also drops the cached table, which makes this the way to force a fresh
    // read.
    NSBundleLocalization::hx_setPreferredLocalizations(*bundle, std::vector<std::string>{"de"});
    EXPECT_EQ(NSBundleLocalization::hx_localizedStringForKey(*bundle, "k", "", ""), "second");
    NSBundleLocalization::hx_setPreferredLocalizations(*bundle, std::nullopt);
    EXPECT_EQ(NSBundleLocalization::hx_preferredLocalization(*bundle), std::nullopt);
}

// A failed read must not be cached as an empty table. The unclosed quote makes the table
// unreadable, and the lookup then gives the key "k" and not "default", because the preferred path
// ignores the default.
TEST(NSBundleLocalizationTest, AnUnreadablePreferredTableIsTriedAgainAtTheNextLookup)
{
    CTestTemporaryFolder folder("strings");
    mkdir(folder.Path("de.lproj").c_str(), 0755);
    const std::string table = folder.Path("de.lproj/Localizable.strings");
    std::ofstream(table) << "\"k\" = \"never ends";
    auto bundle = NSBundle::bundleWithPath(folder.GetPath());
    NSBundleLocalization::hx_setPreferredLocalizations(*bundle, std::vector<std::string>{"de"});
    EXPECT_EQ(NSBundleLocalization::hx_localizedStringForKey(*bundle, "k", "default", ""), "k");
    // The preferred list is not set again here, so the new text can appear only if the next lookup
    // reads the file again.
    std::ofstream(table) << "\"k\" = \"mended\";";
    EXPECT_EQ(NSBundleLocalization::hx_localizedStringForKey(*bundle, "k", "default", ""), "mended");
}

TEST(NSBundleLocalizationTest, TheCurrentLocaleIsTheFirstPreferredElseTheUsers)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    setenv("LANGUAGE", "sv_SE", 1);
    auto bundle = NSBundle::bundleWithPath(kFixtureBundle);
    // Compared with the platform's own locale instead of a fixed text, since the rule is that the
    // two agree while no list is set.
    EXPECT_EQ(NSBundleLocalization::hx_currentLocale(*bundle)->localeIdentifier(),
              NSLocale::currentLocale()->localeIdentifier());
    // The first entry is taken as written: "de_CH" keeps its region and is not reduced to "de".
    NSBundleLocalization::hx_setPreferredLocalizations(*bundle, std::vector<std::string>{"de_CH", "fr"});
    EXPECT_EQ(NSBundleLocalization::hx_currentLocale(*bundle)->localeIdentifier(), "de_CH");
}

} // namespace

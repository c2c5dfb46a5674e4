/*
 * Checks how locale identifiers are taken from the environment and split into language and
 * country. A table of cases sets the four variables and compares both the full list of identifiers
 * and the current locale. The variables are read again on each call, so one test can go through
 * the whole table.
 */
#include "platform/foundation/NSLocale.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A null pointer means that the variable is unset, which is not the same as set to an empty value.
// current is the first of identifiers, or "en" if there are none.
struct EnvironmentCase {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> identifiers;
    std::string current;
};

void SetOrUnset(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(NSLocaleTest, TheEnvironmentNamesTheLocalesInOrder)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    const std::vector<EnvironmentCase> cases = {
        {nullptr, nullptr, nullptr, nullptr, {}, "en"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de_DE"}, "de_DE"},
        {nullptr, nullptr, nullptr, "C", {}, "en"},
        {nullptr, "POSIX", nullptr, "fr_FR", {"fr_FR"}, "fr_FR"},
        {"sv:de_AT@euro", nullptr, "it_IT.UTF-8", "en_GB", {"sv", "de_AT", "it_IT", "en_GB"}, "sv"},
        {"", "pt_BR", nullptr, nullptr, {"pt_BR"}, "pt_BR"},
    };
    // Each pass sets or unsets all four variables, so nothing is left from the case before. In the
    // fifth case LANGUAGE gives sv and de_AT with "@euro" cut off, then it_IT loses ".UTF-8" and
    // en_GB follows. "C" and "POSIX" add nothing.
    for (const EnvironmentCase& c : cases) {
        SetOrUnset("LANGUAGE", c.language);
        SetOrUnset("LC_ALL", c.lcAll);
        SetOrUnset("LC_MESSAGES", c.lcMessages);
        SetOrUnset("LANG", c.lang);
        EXPECT_EQ(NSLocale::environmentLocaleIdentifiers(), c.identifiers) << (c.lang ? c.lang : "-");
        EXPECT_EQ(NSLocale::currentLocale()->localeIdentifier(), c.current);
    }
}

TEST(NSLocaleTest, SplitsLanguageAndCountry)
{
    auto locale = NSLocale::localeWithLocaleIdentifier("de_CH");
    EXPECT_EQ(locale->languageCode(), "de");
    EXPECT_EQ(locale->countryCode(), "CH");
    EXPECT_EQ(NSLocale::localeWithLocaleIdentifier("en")->countryCode(), "");
    EXPECT_TRUE(locale->isEqual(NSLocale::localeWithLocaleIdentifier("de_CH").get()));
    // The country counts in the comparison: de_CH and de share a language but are not equal.
    EXPECT_FALSE(locale->isEqual(NSLocale::localeWithLocaleIdentifier("de").get()));
}

} // namespace

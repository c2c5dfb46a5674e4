/*
 * Turns the locale variables of the environment into an ordered list of identifiers and splits
 * identifiers into language and country. currentLocale takes the first entry of that list. Nothing
 * is cached here except the registered class, so a changed environment shows at the next call.
 */
#include "platform/foundation/NSLocale.h"

#include <cstdlib>
#include <string_view>

namespace {

// "de_DE.UTF-8@euro" → "de_DE"; empty for "C", "POSIX" and empty texts.
std::string Normalised(std::string_view value)
{
    // Without a "." or "@" the search gives npos, and substr then takes the whole text.
    const std::string_view identifier = value.substr(0, value.find_first_of(".@"));
    if (identifier == "C" || identifier == "POSIX")
        return std::string();
    return std::string(identifier);
}

} // namespace

NSLocalePtr NSLocale::localeWithLocaleIdentifier(const std::string& identifier)
{
    return std::make_shared<NSLocale>(identifier);
}

std::vector<std::string> NSLocale::environmentLocaleIdentifiers()
{
    std::vector<std::string> identifiers;
    const auto add = [&](std::string_view value) {
        std::string identifier = Normalised(value);
        if (!identifier.empty())
            identifiers.push_back(std::move(identifier));
    };
    if (const char* language = std::getenv("LANGUAGE")) {
        std::string_view list(language);
        // "de_DE::en" adds "de_DE" and "en", as the empty part between the colons is dropped by
        // add. The last part has no colon after it, so it is added before the loop ends.
        for (;;) {
            const size_t colon = list.find(':');
            add(list.substr(0, colon));
            if (colon == std::string_view::npos)
                break;
            list.remove_prefix(colon + 1);
        }
    }
    // These follow LANGUAGE even when it named something, so the list may hold duplicates.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name))
            add(value);
    return identifiers;
}

NSLocalePtr NSLocale::currentLocale()
{
    const std::vector<std::string> identifiers = environmentLocaleIdentifiers();
    return localeWithLocaleIdentifier(identifiers.empty() ? "en" : identifiers.front());
}

std::string NSLocale::languageCode() const
{
    // Both separators are accepted: "de_DE" and "de-DE" give "de", and a plain "en" is returned
    // whole.
    return mIdentifier.substr(0, mIdentifier.find_first_of("_-"));
}

std::string NSLocale::countryCode() const
{
    const size_t separator = mIdentifier.find_first_of("_-");
    return separator == std::string::npos ? std::string() : mIdentifier.substr(separator + 1);
}

bool NSLocale::isEqual(const NSObject* other) const
{
    const auto* locale = dynamic_cast<const NSLocale*>(other);
    // Compares the exact text, so "de_DE" and "de-DE" are different locales.
    return locale && locale->mIdentifier == mIdentifier;
}

ObjCClass* NSLocale::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSLocale", nullptr);
    return sClass;
}

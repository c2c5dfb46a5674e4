#pragma once

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLocale.h"

#include <optional>
#include <string>
#include <vector>

// The application's lookup layer over a bundle's strings tables: a trailing
// token ("…" or ":") is cut off before the lookup and put back after it,
// keys may carry the English title of their window as a prefix, and a list
// of preferred localisations can override the platform's choice of
// language, reading the tables itself with a cache. Texts are UTF-8.
// "Nothing" is std::nullopt.
class NSBundleLocalization {
public:
    // The tokens in the order they are tried: "…" (U+2026), then ":".
    static const std::vector<std::string>& tokens();
    // The table used when none is given.
    static const std::string kLocalizableTable;

    // Cuts the first token of the list that the key ends with off the key
    // and answers it; nothing (key unchanged) when none matches or there is
    // no key.
    static std::optional<std::string> preflightTokenOfLocalizationKey(std::string* key);
    // The translation with the token at its end (appended unless the
    // translation already ends with it).
    static std::string localizedStringForKey(NSBundle& bundle, const std::string& key, const std::string& value,
                                             const std::optional<std::string>& token);
    // With a non-empty prefix, the translation of "<prefix>_<key>" when the
    // table has that entry; else that of the plain key.
    static std::string localizedStringForKey(NSBundle& bundle, const std::string& key, const std::string& value,
                                             const std::string& prefix, const std::optional<std::string>& token);

    static std::optional<std::vector<std::string>> hx_preferredLocalization(const NSBundle& bundle);
    // Stores a copy of the list (nothing removes it) and drops the cache.
    static void hx_setPreferredLocalizations(NSBundle& bundle, const std::optional<std::vector<std::string>>& list);
    // Without preferred localisations the platform's lookup answers (the
    // default, or the key when the default is empty, for a missing key).
    // With them, the table of the first preferred localisation that has one
    // is read and cached; a missing key then answers the key itself.
    static std::string hx_localizedStringForKey(NSBundle& bundle, const std::string& key, const std::string& value,
                                                const std::string& table);
    // The locale of the first preferred localisation, else the user's.
    static NSLocalePtr hx_currentLocale(const NSBundle& bundle);
};

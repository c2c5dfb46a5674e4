/*
 * Looks up translations for a bundle, with optional token and window-prefix handling in front of
 * the actual lookup. The two localizedStringForKey overloads end in hx_localizedStringForKey,
 * which asks the platform or, when a preferred list is stored, reads the strings files itself. The
 * list and the table cache are both associated values of the bundle, and replacing the list drops
 * the cache. Callers cut the token off the key first and pass it in separately.
 */
#include "application/localization/NSBundleLocalization.h"

#include "application/localization/HXAssociatedObjects.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSStringsFile.h"

#include <map>
#include <memory>

namespace {

const std::string kPreferredLocalizationsKey = "hx_preferredLocalizations";
const std::string kStringsDictionaryKey = "hx_localizableStringsDictionary";

using StringsTable = std::map<std::string, std::string>;

bool EndsWith(const std::string& text, const std::string& ending)
{
    // The size test comes first, as the subtraction would wrap around for a text shorter than the
    // ending.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

const std::string NSBundleLocalization::kLocalizableTable = "Localizable";

const std::vector<std::string>& NSBundleLocalization::tokens()
{
    static const std::vector<std::string> sTokens = {"\u2026", ":"};
    return sTokens;
}

std::optional<std::string> NSBundleLocalization::preflightTokenOfLocalizationKey(std::string* key)
{
    if (!key || key->empty())
        return std::nullopt;
    for (const std::string& token : tokens()) {
        if (EndsWith(*key, token)) {
            // Sizes are in bytes: "…" takes three in UTF-8, ":" one. One token at most is cut, so
            // "Name:…" becomes "Name:" with "…" returned, and a key of just ":" becomes empty.
            key->resize(key->size() - token.size());
            return token;
        }
    }
    return std::nullopt;
}

std::string NSBundleLocalization::localizedStringForKey(NSBundle& bundle, const std::string& key,
                                                        const std::string& value,
                                                        const std::optional<std::string>& token)
{
    std::string translation = hx_localizedStringForKey(bundle, key, value, kLocalizableTable);
    // For the token ":", "Nom" becomes "Nom:", while a translation that already reads "Nom:" stays
    // as it is.
    if (token && !EndsWith(translation, *token))
        translation += *token;
    return translation;
}

std::string NSBundleLocalization::localizedStringForKey(NSBundle& bundle, const std::string& key,
                                                        const std::string& value, const std::string& prefix,
                                                        const std::optional<std::string>& token)
{
    if (!prefix.empty()) {
        // Must be joined in the same way as NSResponderLocalization::localizationKey, or printed
        // entries would not match the keys looked up here.
        const std::string prefixedKey = prefix + "_" + key;
        // Both lookup paths answer the key itself for a missing entry when
        // no default is given.
        if (hx_localizedStringForKey(bundle, prefixedKey, std::string(), kLocalizableTable) != prefixedKey)
            return localizedStringForKey(bundle, prefixedKey, value, token);
    }
    return localizedStringForKey(bundle, key, value, token);
}

std::optional<std::vector<std::string>> NSBundleLocalization::hx_preferredLocalization(const NSBundle& bundle)
{
    std::any stored = HXAssociatedObjects::associatedObjectForKey(bundle, kPreferredLocalizationsKey);
    // The pointer form of any_cast gives null instead of throwing when nothing is stored.
    if (const auto* list = std::any_cast<std::vector<std::string>>(&stored))
        return *list;
    return std::nullopt;
}

void NSBundleLocalization::hx_setPreferredLocalizations(NSBundle& bundle,
                                                        const std::optional<std::vector<std::string>>& list)
{
    HXAssociatedObjects::setAssociatedObjectCopy(bundle, list ? std::any(*list) : std::any(),
                                                 kPreferredLocalizationsKey);
    // The cached tables were read for the old list; kept, they would go on answering in the
    // previous language.
    HXAssociatedObjects::setAssociatedObject(bundle, std::any(), kStringsDictionaryKey);
}

// With a preferred list, finds the table in the bundle's cache or loads it, then searches it for
// the key; value plays no part on that path. For the list fr, de with no fr table, the de table is
// used. If the fr table exists but lacks the key, de is not consulted and the key comes back.
std::string NSBundleLocalization::hx_localizedStringForKey(NSBundle& bundle, const std::string& key,
                                                           const std::string& value, const std::string& table)
{
    const std::optional<std::vector<std::string>> preferred = hx_preferredLocalization(bundle);
    // A missing list differs from an empty one: the empty list stays on the path below, finds no
    // table and returns the key.
    if (!preferred)
        return bundle.localizedStringForKey(key, value, table);

    const std::string tableName = table.empty() ? kLocalizableTable : table;
    std::shared_ptr<NSMutableDictionary> cache =
        HXAssociatedObjects::associatedValueForKey<std::shared_ptr<NSMutableDictionary>>(bundle, kStringsDictionaryKey);
    if (!cache) {
        cache = std::make_shared<NSMutableDictionary>();
        HXAssociatedObjects::setAssociatedObject(bundle, cache, kStringsDictionaryKey);
    }
    // The cache holds each table once; lookups share it without copying.
    std::any cached = cache->objectForKey(tableName);
    std::shared_ptr<const StringsTable> entries;
    // The cast needs the exact stored type, pointer to const included; entries is declared with
    // that type so that what is stored below is found again.
    if (const auto* held = std::any_cast<std::shared_ptr<const StringsTable>>(&cached))
        entries = *held;
    if (!entries) {
        for (const std::string& localization : *preferred) {
            const std::string path = bundle.pathForResource(tableName, "strings", std::string(), localization);
            if (path.empty())
                continue;
            // An unreadable file leaves the cache empty, so the next lookup
            // reads it again.
            if (std::optional<StringsTable> read = NSStringsFile::dictionaryWithContentsOfFile(path)) {
                entries = std::make_shared<const StringsTable>(std::move(*read));
                cache->setObject(entries, tableName);
            }
            // Ends the search at the first localisation that has a file, even if reading it
            // failed.
            break;
        }
    }
    if (entries) {
        auto entry = entries->find(key);
        if (entry != entries->end())
            return entry->second;
    }
    return key;
}

NSLocalePtr NSBundleLocalization::hx_currentLocale(const NSBundle& bundle)
{
    const std::optional<std::vector<std::string>> preferred = hx_preferredLocalization(bundle);
    // An empty list has no first entry to read: the user's locale serves.
    if (preferred && !preferred->empty())
        return NSLocale::localeWithLocaleIdentifier(preferred->front());
    return NSLocale::currentLocale();
}

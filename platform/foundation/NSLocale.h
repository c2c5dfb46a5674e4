#pragma once

#include "platform/objc/NSObject.h"

#include <memory>
#include <string>
#include <vector>

class NSLocale;
using NSLocalePtr = std::shared_ptr<NSLocale>;

// A locale by identifier ("de_DE", "en"). The user's locale comes from the
// environment: the first of LANGUAGE (a colon-separated list), LC_ALL,
// LC_MESSAGES and LANG that names one; "C" and "POSIX" name none, and
// without any the locale is "en".
class NSLocale : public NSObject {
public:
    static NSLocalePtr localeWithLocaleIdentifier(const std::string& identifier);
    // Read afresh from the environment on each call.
    static NSLocalePtr currentLocale();
    // The identifiers the environment names, in that order, each without its
    // codeset and modifier ("de_DE.UTF-8@euro" is "de_DE").
    static std::vector<std::string> environmentLocaleIdentifiers();

    const std::string& localeIdentifier() const { return mIdentifier; }
    // "de" of "de_DE"; the country code "DE", empty when there is none.
    std::string languageCode() const;
    std::string countryCode() const;

    bool isEqual(const NSObject* other) const override;
    ObjCClass* objcClass() const override;

    explicit NSLocale(std::string identifier) : mIdentifier(std::move(identifier)) {}

private:
    std::string mIdentifier;
};

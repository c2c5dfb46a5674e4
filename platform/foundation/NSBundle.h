#pragma once

#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A bundle: a folder of resources found by name and type. The main bundle's
// resource folder is "Resources" beside the running executable, or the
// folder that the environment variable PONTARO_MAIN_BUNDLE_RESOURCES names
// (read at each look-up, so tests can point it elsewhere). Localised
// resources lie in "<localisation>.lproj" folders of the resource folder.
class NSBundle : public NSObject {
public:
    static std::shared_ptr<NSBundle> mainBundle();
    // The bundle that holds a class's code: every class of this program
    // lives in the main bundle.
    static std::shared_ptr<NSBundle> bundleForClass(ObjCClass* objcClass);
    // A bundle whose resources lie in path/Contents/Resources when that
    // exists, else in path itself; null when path is not a folder.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

    // The path of "<name>.<type>" (just name when type is empty) in the
    // resource folder, else in the folder of the preferred localisation;
    // empty when no such file exists. A resource of type "bundle" is a folder.
    std::string pathForResource(const std::string& name, const std::string& type) const;
    // The same in a sub-folder (may be empty) of one localisation's folder
    // only (or of the resource folder itself when localisation is empty).
    std::string pathForResource(const std::string& name, const std::string& type, const std::string& directory,
                                const std::string& localization) const;
    // A PNG image resource of that name; empty when there is none.
    std::string pathForImageResource(const std::string& name) const;
    std::string resourcePath() const;
    std::string bundlePath() const;

    // The localisations the bundle has (its ".lproj" folders), sorted.
    std::vector<std::string> localizations() const;
    // The first of the environment's locales (with region, then without)
    // that the bundle has; else "en".
    std::string preferredLocalization() const;

    // The contents of "Info.plist" (in the folder that holds the resource
    // folder "Resources", else in the resource folder); an empty object
    // when there is none or it cannot be read. Read once.
    nlohmann::json infoDictionary() const;

    // The translation of key in "<preferred localisation>.lproj/<table>.strings"
    // (table "Localizable" when empty). A missing key answers value, or the
    // key itself when value is empty. Each table file is read once, under a
    // lock, so lookups are safe from any thread.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table) const;

    ObjCClass* objcClass() const override;

private:
    using Table = std::map<std::string, std::string>;

    NSBundle(bool isMain, std::string path) : mIsMain(isMain), mPath(std::move(path)) {}
    std::shared_ptr<const Table> tableAtPath(const std::string& path) const;

    const bool mIsMain;
    const std::string mPath;
    mutable std::mutex mMutex;
    mutable std::optional<nlohmann::json> mInfoDictionary;
    // By file path: the main bundle's resource folder can move.
    mutable std::map<std::string, std::shared_ptr<const Table>> mTables;
};

/*
 * Looks up files in a bundle's resource folder, picks a localisation from the environment, and
 * reads the bundle's property list and string tables. Path look-ups go to the file system each
 * time and keep nothing, so they follow changes to the folder. The information dictionary and the
 * string tables are cached in the bundle, under its mutex. A translation passes through
 * preferredLocalization, pathForResource and tableAtPath in that order, and only the last of these
 * takes the lock.
 */
#include "platform/foundation/NSBundle.h"

#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringsFile.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsPNGFile(const std::string& path)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Read through the opened file's own type and size: one swapped in
    // after the resource was found is neither waited on nor read whole.
    std::string bytes;
    // Files shorter than the signature are refused here, because the comparison below reads eight
    // bytes without checking the end.
    if (PosixReadRegularFile(path, bytes) != 0 || bytes.size() < sizeof kSignature)
        return false;
    return std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin(),
                      [](unsigned char a, char b) { return static_cast<unsigned char>(b) == a; });
}

// The folder of the running executable; empty when it cannot be read.
std::string ExecutableFolder()
{
    std::vector<char> path(4096);
    // readlink writes no terminating zero, so the text is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return std::string();
    std::string exe(path.data(), static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

const std::string kLprojSuffix = ".lproj";

} // namespace

std::shared_ptr<NSBundle> NSBundle::bundleForClass(ObjCClass*)
{
    return mainBundle();
}

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    // Created on first use, which C++ makes thread-safe. The executable's folder is therefore read
    // once, while resourcePath still checks the environment at each call.
    static const std::shared_ptr<NSBundle> sMain(new NSBundle(true, ExecutableFolder()));
    return sMain;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    if (!IsFolder(path))
        return nullptr;
    // The constructor is private, so std::make_shared cannot be used here.
    return std::shared_ptr<NSBundle>(new NSBundle(false, path));
}

ObjCClass* NSBundle::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSBundle", nullptr);
    return sClass;
}

std::string NSBundle::bundlePath() const
{
    return mPath;
}

std::string NSBundle::resourcePath() const
{
    if (mIsMain) {
        const char* overridden = std::getenv("PONTARO_MAIN_BUNDLE_RESOURCES");
        // A variable set to an empty text counts as unset.
        if (overridden && *overridden)
            return overridden;
        return mPath.empty() ? std::string() : mPath + "/Resources";
    }
    const std::string contents = mPath + "/Contents/Resources";
    // Tested at each call, so the answer changes if Contents/Resources appears or goes away later.
    return IsFolder(contents) ? contents : mPath;
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type, const std::string& directory,
                                      const std::string& localization) const
{
    std::string folder = resourcePath();
    if (folder.empty() || name.empty())
        return std::string();
    // The sub-folder comes before the localisation: directory "Help", localisation "de", name
    // "Intro" and type "txt" give "<resources>/Help/de.lproj/Intro.txt".
    if (!directory.empty())
        folder += "/" + directory;
    if (!localization.empty())
        folder += "/" + localization + kLprojSuffix;
    std::string path = folder + "/" + name;
    if (!type.empty())
        path += "." + type;
    // A bundle is a folder; every other resource is a file.
    const bool found = type == "bundle" ? IsFolder(path) : IsFile(path);
    return found ? path : std::string();
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    std::string path = pathForResource(name, type, std::string(), std::string());
    // The unlocalised file wins over a localised one. An empty name would fail again, so it is
    // spared the folder listing that preferredLocalization does.
    if (path.empty() && !name.empty())
        path = pathForResource(name, type, std::string(), preferredLocalization());
    return path;
}

std::string NSBundle::pathForImageResource(const std::string& name) const
{
    const std::string path = pathForResource(name, "png");
    // A ".png" file whose content lacks the PNG signature is answered like a missing one.
    return !path.empty() && IsPNGFile(path) ? path : std::string();
}

std::vector<std::string> NSBundle::localizations() const
{
    std::vector<std::string> names;
    const std::string folder = resourcePath();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The strict comparison rules out a folder named just ".lproj", which would give an empty
        // localisation name.
        if (name.size() > kLprojSuffix.size() &&
            name.compare(name.size() - kLprojSuffix.size(), kLprojSuffix.size(), kLprojSuffix) == 0 &&
            IsFolder(folder + "/" + name))
            names.push_back(name.substr(0, name.size() - kLprojSuffix.size()));
    }
    closedir(dir);
    // readdir gives entries in no set order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string NSBundle::preferredLocalization() const
{
    const std::vector<std::string> available = localizations();
    const auto has = [&](const std::string& name) {
        return std::find(available.begin(), available.end(), name) != available.end();
    };
    // Each identifier is tried in all its forms before the next one. With "de.lproj" and
    // "fr.lproj" present and the identifiers "de_AT", "fr", the forms "de_AT" and "de-AT" fail,
    // and "de" is chosen ahead of "fr".
    for (const std::string& identifier : NSLocale::environmentLocaleIdentifiers()) {
        if (has(identifier))
            return identifier;
        std::string dashed = identifier;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        if (has(dashed))
            return dashed;
        const std::string language = NSLocale(identifier).languageCode();
        if (has(language))
            return language;
    }
    // Answered even when the bundle has no "en.lproj"; look-ups in that folder then find nothing.
    return "en";
}

nlohmann::json NSBundle::infoDictionary() const
{
    // Held through the first read, so two threads cannot both fill the cache. Nothing called below
    // may lock mMutex again, as it is not recursive; resourcePath does not.
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mInfoDictionary) {
        const std::string resources = resourcePath();
        std::vector<std::string> candidates;
        const std::string suffix = "/Resources";
        // "/opt/app/Resources" gives "/opt/app/Info.plist" as the first candidate and
        // "/opt/app/Resources/Info.plist" as the second.
        if (resources.size() > suffix.size() &&
            resources.compare(resources.size() - suffix.size(), suffix.size(), suffix) == 0)
            candidates.push_back(resources.substr(0, resources.size() - suffix.size()) + "/Info.plist");
        candidates.push_back(resources + "/Info.plist");
        // Set before the search, so a missing or unreadable list is cached as an empty object and
        // not looked for again.
        mInfoDictionary = nlohmann::json::object();
        for (const std::string& candidate : candidates) {
            if (!IsFile(candidate))
                continue;
            std::optional<nlohmann::json> plist =
                NSPropertyListSerialization::propertyListWithContentsOfFile(candidate);
            if (plist && plist->is_object())
                mInfoDictionary = std::move(*plist);
            // The first candidate that exists settles the matter, even when it could not be parsed
            // or is not a dictionary.
            break;
        }
    }
    // Returns a copy, made while the lock is still held, so callers can change theirs freely.
    return *mInfoDictionary;
}

std::shared_ptr<const NSBundle::Table> NSBundle::tableAtPath(const std::string& path) const
{
    // The lock covers the file read too: a second thread asking for the same table waits and then
    // finds it in the cache.
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mTables.find(path);
    if (found != mTables.end())
        return found->second;
    std::shared_ptr<const Table> table;
    if (std::optional<Table> read = NSStringsFile::dictionaryWithContentsOfFile(path))
        table = std::make_shared<const Table>(std::move(*read));
    // A null table is stored as well, so a file that failed to read is not tried again. The shared
    // pointer lets callers search the table after the lock is released, as its contents are const.
    mTables.emplace(path, table);
    return table;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const
{
    const std::string name = table.empty() ? "Localizable" : table;
    // The localisation is worked out afresh at each call, so a changed environment leads to
    // another path and thus another cached table.
    const std::string path = pathForResource(name, "strings", std::string(), preferredLocalization());
    if (!path.empty()) {
        if (std::shared_ptr<const Table> entries = tableAtPath(path)) {
            auto entry = entries->find(key);
            if (entry != entries->end())
                return entry->second;
        }
    }
    // Reached when the file, its contents or the key is missing.
    return value.empty() ? key : value;
}

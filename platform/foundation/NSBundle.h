#pragma once

#include <memory>
#include <string>

// A bundle: a folder of resources found by name and type. The main bundle's
// resource folder is "Resources" beside the running executable, or the
// folder that the environment variable PONTARO_MAIN_BUNDLE_RESOURCES names
// (read at each look-up, so tests can point it elsewhere).
class NSBundle {
public:
    static std::shared_ptr<NSBundle> mainBundle();
    // A bundle whose resources lie in path/Contents/Resources when that
    // exists, else in path itself; null when path is not a folder.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

    // The path of "<name>.<type>" (just name when type is empty) in the
    // resource folder; empty when no such file exists. A resource of type
    // "bundle" is a folder.
    std::string pathForResource(const std::string& name, const std::string& type) const;
    std::string resourcePath() const;
    std::string bundlePath() const;

private:
    NSBundle(bool isMain, std::string path) : mIsMain(isMain), mPath(std::move(path)) {}

    bool mIsMain;
    std::string mPath;
};

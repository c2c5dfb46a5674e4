#pragma once

#include <memory>
#include <string>
#include <vector>

class MTLFunction;

// A shader library: the function names its file lists. A file is a manifest:
// the first line reads "metallib-manifest 1", every further line that is
// neither blank nor starts with "#" names one function, a family of them by
// a prefix ending in "*" ("UMVConvert_*"), or, starting with "!", one exact
// name the library leaves out although a prefix admits it.
class MTLLibrary {
public:
    explicit MTLLibrary(std::vector<std::string> functionNames, std::vector<std::string> excludedNames = {})
        : mNames(std::move(functionNames)), mExcluded(std::move(excludedNames))
    {
    }

    // Reads a manifest; null with a message in error when the file cannot be
    // read or is not a manifest.
    static std::shared_ptr<MTLLibrary> LoadFile(const std::string& path, std::string* error);

    // Null when the library does not admit the name or no shader code of that
    // name is registered.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name) const;
    const std::vector<std::string>& functionNames() const { return mNames; }
    bool Admits(const std::string& name) const;

private:
    std::vector<std::string> mNames;
    std::vector<std::string> mExcluded;
};

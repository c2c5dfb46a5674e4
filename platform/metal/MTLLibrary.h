#pragma once

#include <memory>
#include <string>
#include <vector>

class MTLFunction;

// A shader library: the function names its file lists. A file is a manifest:
// the first line reads "metallib-manifest 1", every further line that is
// neither blank nor starts with "#" names one function.
class MTLLibrary {
public:
    explicit MTLLibrary(std::vector<std::string> functionNames) : mNames(std::move(functionNames)) {}

    // Reads a manifest; null with a message in error when the file cannot be
    // read or is not a manifest.
    static std::shared_ptr<MTLLibrary> LoadFile(const std::string& path, std::string* error);

    // Null when the library does not list the name or no shader code of that
    // name is registered.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name) const;
    const std::vector<std::string>& functionNames() const { return mNames; }

private:
    std::vector<std::string> mNames;
};

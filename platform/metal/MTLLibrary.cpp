/*
 * Reads a manifest of shader function names and hands out functions from it. LoadFile sorts the
 * lines into admitted and excluded names without looking them up. A name is checked only when
 * newFunctionWithName is called: Admits must let it through, the registry must hold a body for it,
 * and the body's resolver, if any, must accept it.
 */
#include "platform/metal/MTLLibrary.h"

#include "platform/metal/MTLFunction.h"
#include "platform/metal/MTLShaderFunctionRegistry.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <algorithm>
#include <sstream>

namespace {

const char kManifestHeader[] = "metallib-manifest 1";

// Dropping "\r" lets a manifest with CRLF line ends match the header too.
std::string Trimmed(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

} // namespace

std::shared_ptr<MTLLibrary> MTLLibrary::LoadFile(const std::string& path, std::string* error)
{
    std::string text;
    if (const int failure = PosixReadRegularFile(path, text); failure != 0) {
        if (error)
            *error = "cannot open the library file " + path + ": " + PosixReadFileErrorText(failure);
        return nullptr;
    }
    std::istringstream file(text);
    std::string line;
    if (!std::getline(file, line) || Trimmed(line) != kManifestHeader) {
        if (error)
            *error = "not a shader library: " + path;
        return nullptr;
    }
    std::vector<std::string> names;
    std::vector<std::string> excluded;
    while (std::getline(file, line)) {
        const std::string name = Trimmed(line);
        if (name.empty() || name[0] == '#')
            continue;
        if (name[0] == '!')
            excluded.push_back(Trimmed(name.substr(1)));
        else
            names.push_back(name);
    }
    return std::make_shared<MTLLibrary>(std::move(names), std::move(excluded));
}

bool MTLLibrary::Admits(const std::string& name) const
{
    // Exclusions are tested first, so they win over exact entries as well as prefixes.
    if (std::find(mExcluded.begin(), mExcluded.end(), name) != mExcluded.end())
        return false;
    for (const std::string& entry : mNames) {
        if (entry == name)
            return true;
        // "UMVConvert_*" compares the 11 characters before the star, so "UMVConvert_" itself
        // matches and "UMVConvert" is too short.
        if (!entry.empty() && entry.back() == '*' && name.size() >= entry.size() - 1
            && name.compare(0, entry.size() - 1, entry, 0, entry.size() - 1) == 0)
            return true;
    }
    return false;
}

std::shared_ptr<MTLFunction> MTLLibrary::newFunctionWithName(const std::string& name) const
{
    if (!Admits(name))
        return nullptr;
    auto body = MTLShaderFunctionRegistry::GetInstance().Find(name);
    if (!body)
        return nullptr;
    std::shared_ptr<const void> context;
    // A family's resolver refuses a name by returning null.
    if (body->resolve) {
        context = body->resolve(name);
        if (!context)
            return nullptr;
    }
    auto function = std::make_shared<MTLFunction>(name, body->type, body->vertex, body->fragment, body->kernel,
                                                  std::move(context));
    function->SetRunBodies(body->fragmentSpan, body->kernelRow);
    return function;
}

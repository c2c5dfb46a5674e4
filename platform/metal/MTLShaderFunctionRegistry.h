#pragma once

#include "platform/metal/MTLShaderStage.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

// The C++ bodies of the software GPU's shader functions, by name. Code that
// ships shaders registers them; a library file lists which names it offers.
// A name ending in "*" registers one body for every name with that prefix
// (a family of functions that read their variant from the name); an exact
// name wins over a prefix, a longer prefix over a shorter one.
class MTLShaderFunctionRegistry {
public:
    struct Body {
        MTLFunctionType type;
        MTLVertexFunctionBody vertex = nullptr;
        MTLFragmentFunctionBody fragment = nullptr;
        MTLKernelFunctionBody kernel = nullptr;
        MTLFunctionResolver resolve = nullptr;
        MTLFragmentSpanBody fragmentSpan = nullptr;
        MTLKernelRowBody kernelRow = nullptr;
    };

    static MTLShaderFunctionRegistry& GetInstance();

    // A later registration of a name replaces the earlier one.
    // A resolver given reads the function's variant from its full name; a
    // span or row body given shades runs of pixels or threads at once.
    void RegisterVertex(const std::string& name, MTLVertexFunctionBody body, MTLFunctionResolver resolve = nullptr);
    void RegisterFragment(const std::string& name, MTLFragmentFunctionBody body,
                          MTLFunctionResolver resolve = nullptr, MTLFragmentSpanBody span = nullptr);
    void RegisterKernel(const std::string& name, MTLKernelFunctionBody body, MTLFunctionResolver resolve = nullptr,
                        MTLKernelRowBody row = nullptr);
    std::optional<Body> Find(const std::string& name) const;

private:
    MTLShaderFunctionRegistry() = default;

    mutable std::mutex mMutex;
    std::map<std::string, Body> mBodies;
};

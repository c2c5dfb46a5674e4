#pragma once

#include "platform/metal/MTLShaderStage.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

// The C++ bodies of the software GPU's shader functions, by name. Code that
// ships shaders registers them; a library file lists which names it offers.
class MTLShaderFunctionRegistry {
public:
    struct Body {
        MTLFunctionType type;
        MTLVertexFunctionBody vertex = nullptr;
        MTLFragmentFunctionBody fragment = nullptr;
    };

    static MTLShaderFunctionRegistry& GetInstance();

    // A later registration of a name replaces the earlier one.
    void RegisterVertex(const std::string& name, MTLVertexFunctionBody body);
    void RegisterFragment(const std::string& name, MTLFragmentFunctionBody body);
    std::optional<Body> Find(const std::string& name) const;

private:
    MTLShaderFunctionRegistry() = default;

    mutable std::mutex mMutex;
    std::map<std::string, Body> mBodies;
};

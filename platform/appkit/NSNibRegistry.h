#pragma once

#include "platform/objc/NSObject.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

// Interface files as builder functions, registered by nib name. A builder
// makes the English object tree with its bindings and connections to the
// owner and answers the top-level object (a window or a view).
class NSNibRegistry {
public:
    using Builder = std::function<id(const id& owner)>;

    static NSNibRegistry& GetInstance();

    // A later registration of the name replaces the earlier one.
    void registerNib(const std::string& name, Builder builder);
    bool hasNib(const std::string& name) const;
    // Null when no nib has the name.
    id instantiate(const std::string& name, const id& owner) const;

private:
    NSNibRegistry() = default;

    mutable std::mutex mMutex;
    std::map<std::string, Builder> mBuilders;
};

#include "platform/objc/NSValueTransformer.h"

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryMutex()
{
    static auto* const sMutex = new std::mutex();
    return *sMutex;
}

std::map<std::string, std::shared_ptr<NSValueTransformer>>& Registry()
{
    static auto* const sRegistry = new std::map<std::string, std::shared_ptr<NSValueTransformer>>();
    return *sRegistry;
}

} // namespace

void NSValueTransformer::setValueTransformer(std::shared_ptr<NSValueTransformer> transformer, const std::string& name)
{
    std::shared_ptr<NSValueTransformer> previous;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto& registry = Registry();
    auto it = registry.find(name);
    if (it != registry.end()) {
        previous = std::move(it->second);
        registry.erase(it);
    }
    if (transformer)
        registry.emplace(name, std::move(transformer));
}

std::shared_ptr<NSValueTransformer> NSValueTransformer::valueTransformerForName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

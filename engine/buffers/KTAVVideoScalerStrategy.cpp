#include "engine/buffers/KTAVVideoScalerStrategy.h"

#include <mutex>

namespace {

std::mutex& FactoryMutex()
{
    static std::mutex* const sMutex = new std::mutex();
    return *sMutex;
}

KTAVVideoScalerStrategy::Factory& InstalledFactory()
{
    static auto* const sFactory = new KTAVVideoScalerStrategy::Factory();
    return *sFactory;
}

} // namespace

KTAVVideoScalerStrategy::KTAVVideoScalerStrategy(int32_t algorithm)
    : mAlgorithm(algorithm)
{
}

std::shared_ptr<KTAVVideoScalerStrategy> KTAVVideoScalerStrategy::Create(int32_t algorithm)
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(FactoryMutex());
        factory = InstalledFactory();
    }
    return factory ? factory(algorithm) : nullptr;
}

KTAVVideoScalerStrategy::Factory KTAVVideoScalerStrategy::InstallFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Factory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

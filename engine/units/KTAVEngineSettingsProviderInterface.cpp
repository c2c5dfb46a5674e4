/*
 * Publishes one process-wide settings provider through an atomic pointer that does not own it,
 * with built-in defaults behind it. The release store pairs with the acquire load, so a thread
 * that sees a provider also sees what was written to it before Install.
 */
#include "engine/units/KTAVEngineSettingsProviderInterface.h"

#include <atomic>

namespace {

class DefaultSettings final : public KTAVEngineSettingsProviderInterface {
public:
    KTAVEngineSettings GetEngineSettings() const override { return KTAVEngineSettings(); }
};

std::atomic<const KTAVEngineSettingsProviderInterface*> sInstalled{nullptr};

} // namespace

const KTAVEngineSettingsProviderInterface& KTAVEngineSettingsProviderInterface::Get()
{
    // Lives until the program ends, so the reference returned stays valid.
    static const DefaultSettings sDefaults;
    const KTAVEngineSettingsProviderInterface* installed = sInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sDefaults;
}

void KTAVEngineSettingsProviderInterface::Install(const KTAVEngineSettingsProviderInterface* provider)
{
    sInstalled.store(provider, std::memory_order_release);
}

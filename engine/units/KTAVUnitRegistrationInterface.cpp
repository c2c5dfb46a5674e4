/*
 * Gives units one global access point to the unit lists, through an atomic pointer that Install
 * writes and Get reads. While the pointer is null, Get answers with a stateless fallback that
 * forwards creation to the factory functions.
 */
#include "engine/units/KTAVUnitRegistrationInterface.h"

#include "engine/units/KTAVUnitFactories.h"

#include <atomic>

namespace {

// Without the manager: the factories, and no list to enter or leave.
class UnlistedUnits final : public KTAVUnitRegistrationInterface {
public:
    KTAVResult CreateSink(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          bool initialise) override
    {
        return CreateSinkUnit(descriptor, unit, owner, initialise);
    }
    KTAVResult CreateFilter(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool initialise) override
    {
        return CreateFilterUnit(descriptor, unit, owner, initialise);
    }
    // Nothing is ever listed here, so each release finds nothing and leaves the unit as it is.
    KTAVResult ReleaseUnit(const KTAVUnitPtr& /*unit*/) override { return KTAVResult::ErrNotFound; }
};

// Not owned: Install neither deletes the previous object nor keeps the new one alive.
std::atomic<KTAVUnitRegistrationInterface*> sInstalled{nullptr};

} // namespace

KTAVResult KTAVUnitRegistrationInterface::GetGPUForUnit(const KTAVUnitPtr& /*unit*/,
                                                        std::shared_ptr<KTAVGPUInterface>* /*gpu*/)
{
    return KTAVResult::ErrNotFound;
}

KTAVUnitRegistrationInterface& KTAVUnitRegistrationInterface::Get()
{
    static UnlistedUnits sUnlisted;
    KTAVUnitRegistrationInterface* installed = sInstalled.load(std::memory_order_acquire);
    // The pointer is read once, so an Install running alongside cannot turn the tested value into
    // null before it is dereferenced.
    return installed != nullptr ? *installed : sUnlisted;
}

void KTAVUnitRegistrationInterface::Install(KTAVUnitRegistrationInterface* registration)
{
    sInstalled.store(registration, std::memory_order_release);
}

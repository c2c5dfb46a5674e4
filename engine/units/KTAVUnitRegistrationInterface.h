#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"

#include <memory>

class KTAVGPUInterface;

// The engine's unit lists as the units reach them: a source makes its
// auxiliary units into the lists, and a unit that releases what it owns
// takes it out of them. The engine manager keeps the lists; it implements
// this and installs itself when it is made (KTAVManager::GetInstance), so the
// units never reach up to it. Before that, Get answers with the unit
// factories alone: units are made as the manager would make them but enter
// no list, and releasing finds nothing.
class KTAVUnitRegistrationInterface {
public:
    virtual ~KTAVUnitRegistrationInterface() = default;

    // As KTAVManager::CreateSink and KTAVManager::CreateFilter.
    virtual KTAVResult CreateSink(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                                  const KTAVUnitPtr& owner, bool initialise) = 0;
    virtual KTAVResult CreateFilter(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                                    const KTAVUnitPtr& owner, bool initialise) = 0;
    // As KTAVManager::ReleaseUnit: Ok when the unit was listed, else ErrNotFound.
    virtual KTAVResult ReleaseUnit(const KTAVUnitPtr& unit) = 0;
    // As KTAVManager::GetGPUForUnit: the GPU of the pipeline that holds the
    // unit. Without the manager there is none: ErrNotFound, gpu untouched.
    virtual KTAVResult GetGPUForUnit(const KTAVUnitPtr& unit, std::shared_ptr<KTAVGPUInterface>* gpu);

    // The installed lists, or the factories alone while none is installed.
    static KTAVUnitRegistrationInterface& Get();
    // The lists must outlive every later call; null uninstalls.
    static void Install(KTAVUnitRegistrationInterface* registration);
};

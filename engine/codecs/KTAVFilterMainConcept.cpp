/*
 * Passes construction on to KTAVFilter and, on destruction, deinitialises a unit that is still
 * initialised.
 */
#include "engine/codecs/KTAVFilterMainConcept.h"

#include "portable-core/base/KTAVAssertionFailed.h"

KTAVFilterMainConcept::KTAVFilterMainConcept(const std::string& friendlyName, const KVCMap* properties,
                                             const KTAVFilterCreationDescriptor& descriptor, int numInputPins,
                                             int numOutputPins)
    : KTAVFilter(friendlyName, properties, descriptor, numInputPins, numOutputPins)
{
}

KTAVFilterMainConcept::~KTAVFilterMainConcept()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    // Overrides of derived classes are out of reach by now, so those classes must deinitialise in
    // their own destructors.
    if (IsInitialized())
        Deinit();
}

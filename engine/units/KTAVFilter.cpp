/*
 * Passes a filter's life cycle on to KTAVUnit and adds the choice of pin modes. Init derives the
 * input mode from the blocking flag and goes through the virtual InitFilter, so a subclass that
 * overrides InitFilter also changes what the default Init does.
 */
#include "engine/units/KTAVFilter.h"

#include "engine/core/KVCMapBuilder.h"
#include "engine/units/KTAVDeinitAtDestruction.h"

KTAVFilter::KTAVFilter(const std::string& friendlyName, const KVCMap* properties,
                       const KTAVFilterCreationDescriptor& descriptor, int numInputPins, int numOutputPins)
    : KTAVUnit(friendlyName, properties != nullptr ? properties : KTAVFilter::GetPropertyList(), numInputPins,
               numOutputPins),
      mFilterType(descriptor.filterType),
      mBlockingInput(descriptor.blockingInput)
{
}

KTAVFilter::~KTAVFilter()
{
    // The derived parts are already gone here, so this runs only the base clean-up, and only if no
    // earlier Deinit did.
    KTAVDeinitAtDestruction(*this, [this] { KTAVFilter::Deinit(); });
}

const KVCMap* KTAVFilter::GetPropertyList()
{
    // Built on the first call and shared by every later one.
    static const KVCMap* map = KVCMapBuilder<KTAVFilter>(KTAVUnit::GetPropertyList()).Build();
    return map;
}

KTAVResult KTAVFilter::Init()
{
    const KTAVPinQueueMode inputMode = mBlockingInput ? KTAVPinQueueModeThreadedBlocking : KTAVPinQueueModeThreaded;
    return InitFilter(inputMode, KTAVPinQueueModePassthrough);
}

void KTAVFilter::Deinit()
{
    KTAVUnit::Deinit();
}

int32_t KTAVFilter::GetFilterType() const
{
    return mFilterType;
}

KTAVResult KTAVFilter::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    return KTAVUnit::CreatePins(inputMode, outputMode);
}

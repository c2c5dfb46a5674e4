#include "engine/manager/KTAVTimeshiftInformation.h"

#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVTimeshiftInformation::KTAVTimeshiftInformation()
    : KTAVObject("KTAVTimeshiftInformation", KTAVTimeshiftInformation::GetPropertyList())
{
}

const KVCMap* KTAVTimeshiftInformation::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVTimeshiftInformation>(KTAVObject::GetPropertyList())
            .Int(kKTAVPropTimeShiftState, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVTimeshiftInformation::GetTimeshiftState)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

int64_t KTAVTimeshiftInformation::GetTimeshiftState() const
{
    return mTimeshiftState.load(std::memory_order_acquire);
}

void KTAVTimeshiftInformation::SetTimeshiftState(int64_t state, bool silent)
{
    mTimeshiftState.store(state, std::memory_order_release);
    if (silent)
        return;
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kKTAVPropTimeShiftState);
    pair.value.intValue = state;
    NotifyPropertyChanged(pair);
}

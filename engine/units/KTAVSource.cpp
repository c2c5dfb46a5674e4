#include "engine/units/KTAVSource.h"

#include "engine/units/KVCMapBuilder.h"

KTAVSource::KTAVSource(const std::string& friendlyName, const KVCMap* properties,
                       const KTAVSourceCreationDescriptor& descriptor, int numOutputPins)
    : KTAVUnit(friendlyName, properties != nullptr ? properties : KTAVSource::GetPropertyList(), 0, numOutputPins),
      mDescriptor(descriptor)
{
}

KTAVSource::~KTAVSource() = default;

const KVCMap* KTAVSource::GetPropertyList()
{
    static const KVCMap* map = KVCMapBuilder<KTAVSource>(KTAVUnit::GetPropertyList()).Build();
    return map;
}

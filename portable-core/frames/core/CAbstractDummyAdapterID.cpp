#include "portable-core/frames/core/CAbstractDummyAdapterID.h"

#include <atomic>

namespace {

int NextSequenceCode()
{
    static std::atomic<int> sCounter{0};
    return sCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CAbstractDummyAdapterID::CAbstractDummyAdapterID(const CRelayLoggerPtr& logger,
                                                 const CAbstractGPUManufacturer& manufacturer, const char* name,
                                                 int sequenceCode)
    : CAbstractAdapterID(manufacturer, name ? name : "<DummyAdapterID>", logger),
      mSequenceCode(sequenceCode > 0 ? sequenceCode : NextSequenceCode())
{
}

bool CAbstractDummyAdapterID::IsSameAdapter(const CAbstractAdapterID* other) const
{
    if (const auto* dummy = dynamic_cast<const CAbstractDummyAdapterID*>(other))
        if (dummy->mSequenceCode == mSequenceCode)
            return true;
    return CAbstractAdapterID::IsSameAdapter(other);
}

void CAbstractDummyAdapterID::Print(CLogText& text) const
{
    text.Append("[DummyAdapter ");
    PrintFields(text);
    text.AppendFormat(32, " SeqCode:%d]", mSequenceCode);
}

#include "portable-core/frames/cuda/CIntelAdapterID.h"

#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CIntelAdapterID, const CAbstractGPUManufacturer&, const char*, int,
                             const CCountedPtr<CRelayLogger>&>
    sConstructor;
const TRegisteredDynCast<CIntelAdapterID> sDynCast;

constexpr uint32_t kIntelAdapterHashWord = 0x8A000000;

const char* ImplementationName(int code)
{
    static const char* const kNames[] = {"AUTO",      "SOFTWARE",  "HARDWARE",  "AUTO_ANY", "HARDWARE_ANY",
                                         "HARDWARE2", "HARDWARE3", "HARDWARE4", "RUNTIME"};
    const unsigned index = static_cast<unsigned>(code) & 0xFFu;
    return index <= 8 ? kNames[index] : "<Unknown>";
}

}  // namespace

CIntelAdapterID::CIntelAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name, int code,
                                 const CCountedPtr<CRelayLogger>& logger)
    : CAbstractAdapterID(manufacturer, name, logger), mCode(code)
{
}

CIntelAdapterID::~CIntelAdapterID() = default;

bool CIntelAdapterID::IsSameAdapter(const CAbstractAdapterID* other) const
{
    if (!other)
        return false;
    auto* object = const_cast<CCountedObject*>(static_cast<const CCountedObject*>(other));
    const CIntelAdapterID* intel = CrossModuleDynCast<CIntelAdapterID>::_GetExeDynCast()(object);
    if (!intel)
        return CAbstractAdapterID::IsSameAdapter(other);
    return intel->mCode == mCode;
}

void CIntelAdapterID::AppendImplementation(CLogText& text) const
{
    text.AppendFormat(512, "IMPL:%s Code:%08X", ImplementationName(mCode), static_cast<unsigned>(mCode));
}

void CIntelAdapterID::Print(CLogText& text) const
{
    text.AppendFormat(64, "[IntelAdapter ");
    PrintFields(text);
    text.Append(" ");
    AppendImplementation(text);
    text.Append("]");
}

NoxHash128State CIntelAdapterID::GetHash() const
{
    NoxHash128State state = NewHashState();
    HashMixWord(state, kIntelAdapterHashWord, 33);
    HashMixWord(state, static_cast<uint32_t>(mCode), 33);
    return state;
}

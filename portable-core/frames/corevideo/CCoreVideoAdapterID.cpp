#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"

#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCoreVideoAdapterID, const CAbstractGPUManufacturer&, const char*,
                             const CCountedPtr<CCoreVideoLibrary>&, unsigned long long,
                             const CCountedPtr<CRelayLogger>&>
    sConstructor1;
const TRegisteredConstructor<CCoreVideoAdapterID, CAbstractGPUManufacturer, const char (&)[20],
                             CCountedPtr<CCoreVideoLibrary>&, unsigned long long, const CCountedPtr<CRelayLogger>&>
    sConstructor2;
const TRegisteredConstructor<CCoreVideoAdapterID, const CAbstractGPUManufacturer&, const char*,
                             CCountedPtr<CCoreVideoLibrary>&, const unsigned long long&,
                             const CCountedPtr<CRelayLogger>&>
    sConstructor3;
const TRegisteredDynCast<CCoreVideoAdapterID> sDynCast;

constexpr uint32_t kCoreVideoAdapterHashWord = 0x35000000;

}  // namespace

CCoreVideoAdapterID::CCoreVideoAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name,
                                         const CCountedPtr<CCoreVideoLibrary>& library,
                                         unsigned long long registryID, const CRelayLoggerPtr& logger)
    : CAbstractAdapterID(manufacturer, name, logger), mLibrary(library), mRegistryID(registryID)
{
}

CCoreVideoAdapterID::~CCoreVideoAdapterID() = default;

bool CCoreVideoAdapterID::IsSameAdapter(const CAbstractAdapterID* other) const
{
    if (!other)
        return false;
    auto* object = const_cast<CCountedObject*>(static_cast<const CCountedObject*>(other));
    const CCoreVideoAdapterID* coreVideo = CrossModuleDynCast<CCoreVideoAdapterID>::_GetExeDynCast()(object);
    if (!coreVideo)
        return CAbstractAdapterID::IsSameAdapter(other);
    return coreVideo->mRegistryID == mRegistryID || IsMultiplex() || coreVideo->IsMultiplex();
}

void CCoreVideoAdapterID::AppendRegistryID(CLogText& text) const
{
    if (IsMultiplex()) {
        text.Append("Apple_GPU_Multiplex", 19);
        return;
    }
    text.AppendFormat(32, "RegistryID:%llx", mRegistryID);
}

void CCoreVideoAdapterID::Print(CLogText& text) const
{
    text.Append("[CoreVideoAdapter ");
    PrintFields(text);
    text.Append(" ");
    AppendRegistryID(text);
    text.Append("]");
}

NoxHash128State CCoreVideoAdapterID::GetHash() const
{
    NoxHash128State state = NewHashState();
    HashMixWord(state, kCoreVideoAdapterHashWord, 33);
    HashMixWord(state, static_cast<uint32_t>(mRegistryID), 32);
    HashMixWord(state, static_cast<uint32_t>(mRegistryID >> 32), 33);
    return state;
}

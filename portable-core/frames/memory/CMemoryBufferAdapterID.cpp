/*
 * Gives CPU memory an adapter identity that compares and hashes equal across instances, and hands
 * out one shared instance through GetCPUAdapterID.
 */
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

constexpr uint32_t kCPUAdapterHashWord = 0xBABEFACE;

}  // namespace

CMemoryBufferAdapterID::CMemoryBufferAdapterID(const CRelayLoggerPtr& logger)
    : CAbstractAdapterID(kGPUManufacturerCPU, "CPU", logger)
{
}

bool CMemoryBufferAdapterID::IsSameAdapter(const CAbstractAdapterID* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // Another module's CPU adapter is recognised by the main executable's
    // type information.
    CCountedObject* object = const_cast<CAbstractAdapterID*>(other);
    // A match by type settles the question here. A failed cast is not a refusal, since the IsCPU
    // test below can still accept an adapter of another class.
    if (CrossModuleDynCast<CMemoryBufferAdapterID>::_GetExeDynCast()(object))
        return true;
    return IsCPU() && other->IsCPU();
}

bool CMemoryBufferAdapterID::IsCPU() const
{
    return true;
}

void CMemoryBufferAdapterID::Print(CLogText& text) const
{
    text.Append("[MemoryBufferAdapter ");
    PrintFields(text);
    text.Append("]");
}

NoxHash128State CMemoryBufferAdapterID::GetHash() const
{
    NoxHash128State state = NewHashState();
    // The word is the same for each instance and neither the logger nor the object's address is
    // mixed in, because IDs that IsSameAdapter calls equal must also hash equal.
    HashMixWord(state, kCPUAdapterHashWord, 33);
    return state;
}

const CCountedPtr<CAbstractAdapterID>& GetCPUAdapterID()
{
    // Never destroyed: objects that outlive static destruction may still ask.
    static const CCountedPtr<CAbstractAdapterID>* const sAdapter =
        new CCountedPtr<CAbstractAdapterID>(new CMemoryBufferAdapterID(GetGlobalRelayLogger()));
    return *sAdapter;
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CMemoryBufferAdapterID> sRegisteredDynCast;

}  // namespace

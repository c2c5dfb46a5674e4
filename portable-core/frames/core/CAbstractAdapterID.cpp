/*
 * Stores an adapter's manufacturer and name and gives default answers for identity, hash and
 * printing. Print wraps PrintFields, which goes through the virtual calls instead of the fields,
 * so what a derived class overrides also shows in the log.
 */
#include "portable-core/frames/core/CAbstractAdapterID.h"

CAbstractAdapterID::CAbstractAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name,
                                       const CRelayLoggerPtr& logger)
    : mLogger(logger), mManufacturer(manufacturer), mName(name)
{
}

CAbstractAdapterID::~CAbstractAdapterID() = default;

bool CAbstractAdapterID::IsSameAdapter(const CAbstractAdapterID* other) const
{
    if (!other)
        return false;
    // Two separate CPU IDs match, as both sides answer IsCPU. The base answers false there, so
    // plain base IDs match only when they are the same object.
    return other == this || (IsCPU() && other->IsCPU());
}

bool CAbstractAdapterID::IsCPU() const
{
    return false;
}

CAbstractGPUManufacturer CAbstractAdapterID::GetManufacturer() const
{
    return mManufacturer;
}

bool CAbstractAdapterID::AppendName(CLogText& text) const
{
    // Comparing lengths reports what the text really took, so an empty name gives false.
    const int before = text.GetLength();
    text.Append(mName.GetText(), mName.GetLength());
    return text.GetLength() > before;
}

void CAbstractAdapterID::Print(CLogText& text) const
{
    text.Append("[UnknownAdapter ");
    PrintFields(text);
    text.Append("]");
}

NoxHash128State CAbstractAdapterID::GetHash() const
{
    return NewHashState();
}

void CAbstractAdapterID::PrintFields(CLogText& text) const
{
    const CAbstractGPUManufacturer manufacturer = GetManufacturer();
    text.Append("Manuf:");
    text.Append(GetGPUManufacturerName(manufacturer));
    text.Append(" Name:\"");
    AppendName(text);
    text.Append("\" Hash:");
    const NoxHash128State hash = GetHash();
    // Only the accumulator is printed. The base hash ignores manufacturer and name, so it does not
    // tell base IDs apart.
    text.AppendHex128(hash.accumulator);
}

NoxHash128State CAbstractAdapterID::NewHashState()
{
    return NoxHash128State{{0, 0, 0, 0}, 0, 1};
}

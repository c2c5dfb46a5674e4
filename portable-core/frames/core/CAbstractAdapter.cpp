/*
 * Answers questions about an adapter by fetching its ID through the virtual GetAdapterID, which is
 * null in this base. A derived class that overrides only that call therefore gets the ID's
 * manufacturer, name and printout.
 */
#include "portable-core/frames/core/CAbstractAdapter.h"

CAbstractAdapter::~CAbstractAdapter() = default;

CAbstractGPUManufacturer CAbstractAdapter::GetManufacturer()
{
    const CCountedPtr<CAbstractAdapterID> adapterID = GetAdapterID();
    return adapterID ? adapterID->GetManufacturer() : kGPUManufacturerUnknown;
}

bool CAbstractAdapter::AppendName(CLogText& text)
{
    if (const CCountedPtr<CAbstractAdapterID> adapterID = GetAdapterID())
        return adapterID->AppendName(text);
    // The placeholder is appended although the result is false, so the caller has text to show and
    // can still tell it from a real name.
    text.Append("Unknown GPU");
    return false;
}

CCountedPtr<CAbstractAdapterID> CAbstractAdapter::GetAdapterID()
{
    return nullptr;
}

void CAbstractAdapter::Print(CLogText& text)
{
    text.Append("[Name:");
    AppendName(text);
    const CAbstractGPUManufacturer manufacturer = GetManufacturer();
    text.AppendFormat(64, " Manuf:%s AdapterID:", GetGPUManufacturerName(manufacturer));
    // Without an ID the whole line starts with "[Name:Unknown GPU" and ends with
    // "AdapterID:<missing>]".
    if (const CCountedPtr<CAbstractAdapterID> adapterID = GetAdapterID()) {
        adapterID->Print(text);
        text.Append("]");
    } else {
        text.Append("<missing>]");
    }
}

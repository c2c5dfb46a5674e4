/*
 * Builds adapter IDs whose CPU answer is a flag fixed at construction; the two static makers
 * choose the flag and return the new object in a counted pointer.
 */
#include "tests/support/frames/CTestAdapterID.h"

CTestAdapterID::CTestAdapterID(bool cpu, const CAbstractGPUManufacturer& manufacturer, const char* name)
    : CAbstractAdapterID(manufacturer, name, nullptr), mCPU(cpu)
{
}

CCountedPtr<CAbstractAdapterID> CTestAdapterID::MakeGPU(const char* name, CAbstractGPUManufacturer manufacturer)
{
    return CCountedPtr<CAbstractAdapterID>(new CTestAdapterID(false, manufacturer, name));
}

CCountedPtr<CAbstractAdapterID> CTestAdapterID::MakeCPU()
{
    return CCountedPtr<CAbstractAdapterID>(new CTestAdapterID(true, kGPUManufacturerCPU, "CPU"));
}

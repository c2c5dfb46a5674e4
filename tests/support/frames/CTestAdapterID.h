#pragma once

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/objects/CCountedPtr.h"

// An adapter ID for tests: a GPU of a given maker and name, or a CPU adapter
// (which every CPU adapter is the same as).
class CTestAdapterID : public CAbstractAdapterID {
public:
    CTestAdapterID(bool cpu, const CAbstractGPUManufacturer& manufacturer, const char* name);

    bool IsCPU() const override { return mCPU; }

    static CCountedPtr<CAbstractAdapterID> MakeGPU(const char* name,
                                                   CAbstractGPUManufacturer manufacturer = kGPUManufacturerAMD);
    static CCountedPtr<CAbstractAdapterID> MakeCPU();

private:
    bool mCPU;
};

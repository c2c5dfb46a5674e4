#pragma once

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"

// One CUDA device, by its ordinal, of one loaded CUDA library.
class CCudaAdapterID : public CAbstractAdapterID {
public:
    // Refuses (0x8BF40065, after an error line) a missing library, an ordinal
    // outside the devices and a device below compute capability 3.0.
    CCudaAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name, const CCudaLibraryPtr& library,
                   int ordinal, const CRelayLoggerPtr& logger);
    ~CCudaAdapterID() override;

    // Another CUDA adapter is the same when the ordinals are equal.
    bool IsSameAdapter(const CAbstractAdapterID* other) const override;
    // "[CudaAdapter " PrintFields " CudaDevice:<ordinal>]".
    void Print(CLogText& text) const override;
    NoxHash128State GetHash() const override;
    virtual void AppendDeviceOrdinal(CLogText& text) const;

    const CCudaLibraryPtr& GetLibrary() const { return mLibrary; }
    int GetDeviceOrdinal() const { return mOrdinal; }

private:
    CCudaLibraryPtr mLibrary;
    int32_t mOrdinal = 0;
};

using CCudaAdapterIDPtr = CCountedPtr<CCudaAdapterID>;

#pragma once

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/conversion/UAbstractHub.h"

// A conversion that keeps its hub and converter and chooses its own
// destination store: the caller's, one made for it alone, or the converter's
// shared temporary store for the destination spec. Used by one thread at a
// time.
class CManagedFrameConversion : public CAbstractFrameConversion {
public:
    enum FrameStoreType : int32_t {
        kStoreNotChosen = 0,
        kStoreGiven = 1,
        kStoreOwn = 2,
        kStoreTemporary = 3,
    };

    CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameSpec& destSpec, const FrameStoreType& type,
                            const CAbstractFrameAliasMode& sourceMode, const CAbstractFrameOpMode& operation,
                            const CAbstractFrameStorePtr& store, const CAbstractFrameConverterPtr& converter,
                            const CImageConversionOptions& options);
    CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameConversionSource& source,
                            const CAbstractFrameSpec& destSpec, const FrameStoreType& type,
                            const CAbstractFrameOpMode& operation, const CAbstractFrameStorePtr& store,
                            const CAbstractFrameConverterPtr& converter, const CImageConversionOptions& options);
    CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameConversionDest& dest,
                            const FrameStoreType& type, const CAbstractFrameAliasMode& sourceMode,
                            const CAbstractFrameConverterPtr& converter, const CImageConversionOptions& options);
    CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameConversion& conversion,
                            const CAbstractFrameConverterPtr& converter);

    // The converter given, else the hub's.
    void SetConverter(const CAbstractFrameConverterPtr& converter);
    // A type of 0 keeps the current one.
    void ChangeDestFrameStore(const FrameStoreType& type, const CAbstractFrameStorePtr& store);
    // Zero modes and operations keep the current ones.
    void UpdateDest(const CAbstractFrameSpec& spec, const FrameStoreType& type, const CAbstractFrameAliasMode& sourceMode,
                    const CAbstractFrameOpMode& operation, const CAbstractFrameStorePtr& store,
                    const CAbstractFrameConverterPtr& converter);
    void UpdateDest(const CAbstractFrameConversionDest& dest, const CAbstractFrameAliasMode& sourceMode,
                    const CAbstractFrameConverterPtr& converter);
    // The other's conversion, as a caller's store.
    void Assign(const CManagedFrameConversion& other, const CAbstractFrameConverterPtr& converter);

    const UAbstractHubPtr& GetHub() const { return mHub; }
    const CAbstractFrameConverterPtr& GetConverter() const { return mConverter; }
    FrameStoreType GetStoreType() const { return mStoreType; }

private:
    UAbstractHubPtr mHub;
    CAbstractFrameConverterPtr mConverter;
    FrameStoreType mStoreType = kStoreNotChosen;
};

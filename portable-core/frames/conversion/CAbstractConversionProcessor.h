#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageTraits.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

class CAbstractFrameConverter;

// A processing resource for one pair of image traits that a converter keeps
// pooled on its idle list; the kind and the resource are the backend's.
class CAbstractConversionProcessor : public virtual CCountedObject {
public:
    CAbstractConversionProcessor(const CImageTraits& sourceTraits, const CImageTraits& destTraits,
                                 const CCountedObjectPtr& resource, int32_t kind);
    // Releases next, owner and resource, in that order.
    ~CAbstractConversionProcessor() override;
    CAbstractConversionProcessor(const CAbstractConversionProcessor&) = delete;
    CAbstractConversionProcessor& operator=(const CAbstractConversionProcessor&) = delete;

    // Kind 0 asks for any kind; the traits match under rule 7/7/7.
    bool Fits(int32_t kind, const CImageTraits& sourceTraits, const CImageTraits& destTraits) const;

    CImageTraits mSourceTraits;
    CImageTraits mDestTraits;
    CCountedObjectPtr mResource;
    CCountedPtr<CAbstractFrameConverter> mOwner;
    CCountedPtr<CAbstractConversionProcessor> mNext;
    int32_t mKind;
};

using CAbstractConversionProcessorPtr = CCountedPtr<CAbstractConversionProcessor>;

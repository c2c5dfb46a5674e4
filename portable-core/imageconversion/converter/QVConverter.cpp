/*
 * Supplies the interface's defaults: the two-argument Convert forwards to the virtual
 * three-argument one, so a derived class that overrides the latter serves both calls.
 */
#include "portable-core/imageconversion/converter/QVConverter.h"

QVConverter::~QVConverter() = default;

bool QVConverter::CanConvert(const CImageTraits&, const CImageTraits&, const CImageConversionOptions&) const
{
    return true;
}

double QVConverter::Convert(const CImageBufferSpec& source, const CImageBufferSpec& destination)
{
    return Convert(source, destination, CImageConversionOptions{});
}

double QVConverter::Convert(const CImageBufferSpec&, const CImageBufferSpec&, const CImageConversionOptions&)
{
    return 0;
}

/*
 * Appends a fixed type name and the address of the given object to a log text, without reading the
 * array or pointer itself.
 */
#include "portable-core/frames/metal/MetalArrayPrinting.h"

void PrintTextureArray(CLogText& text, const TBarebonesLazyArray<MTLTextureEncap>& array)
{
    text.Append("TBarebonesLazyArray<MTLTextureEncap>");
    text.AppendFormat(64, " @ %p", static_cast<const void*>(&array));
}

void PrintCoreVideoAdapterIDPtr(CLogText& text, const CCoreVideoAdapterIDPtr& adapter)
{
    text.Append("CCoreVideoAdapterIDPtr");
    text.AppendFormat(64, " @ %p", static_cast<const void*>(&adapter));
}

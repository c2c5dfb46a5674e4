#pragma once

#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/metal/TAOEncap.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/text/CLogText.h"

// Appends "TBarebonesLazyArray<MTLTextureEncap> @ <address of the array>":
// the array is named once, not each texture.
void PrintTextureArray(CLogText& text, const TBarebonesLazyArray<MTLTextureEncap>& array);
// Appends "CCoreVideoAdapterIDPtr @ <address of the pointer variable>".
void PrintCoreVideoAdapterIDPtr(CLogText& text, const CCoreVideoAdapterIDPtr& adapter);

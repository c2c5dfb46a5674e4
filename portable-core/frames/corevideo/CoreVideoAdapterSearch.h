#pragma once

#include "portable-core/frames/conversion/UAbstractStatics.h"
#include "portable-core/frames/core/CAbstractGPUManufacturer.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"

// The CoreVideo adapter at position skip among the CoreVideo adapters of the
// statics' adapter-ID set (in set order, other kinds passed over), of the
// manufacturer when the filter is not Unknown. True with out set; false
// with out unchanged when the set ends first. The multiplex adapter comes
// first, as the statics add it first.
bool UCVFindAdapterID(const UAbstractStaticsPtr& statics, CCoreVideoAdapterIDPtr& out, int skip,
                      CAbstractGPUManufacturer manufacturer);

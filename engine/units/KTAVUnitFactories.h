#pragma once

// The four unit factories: each makes a unit from its type code (the
// platform hook first, then the portable constructors registered in
// KTAVUnitTypeRegistry), enters it into its owner's child list, sets its
// owner and, when the flag asks, readies it: CreateOutputPins(Pull) for a
// source, Init for any other unit. The out reference receives the unit only
// on success.
//
// Failures: a type without a unit answers ErrUnknown (-1) for sources and
// ErrUnknownUnit (-200) for the other kinds; a failed Init or pin creation
// answers its own result; the unit is not handed out and stays in its
// owner's child list as the failed step left it.

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"

#include <cstdint>

class KTAVVideoEncoderSelector;

KTAVResult CreateSourceUnit(const KTAVSourceCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool createPins);
KTAVResult CreateSinkUnit(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          bool initialise);
// Filter type 5 (video encoders) is never made here.
KTAVResult CreateFilterUnit(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool initialise);
// Only the selector's encoder type is read; the flag goes to the encoder.
KTAVResult CreateVideoEncoderUnit(const KTAVVideoEncoderSelector& selector, KTAVUnitPtr& unit,
                                  const KTAVUnitPtr& owner, bool initialise, uint8_t encoderFlag);

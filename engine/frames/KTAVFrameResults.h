#pragma once

#include <cstdint>

#include "engine/core/KTAVResult.h"

// Engine results travel through the frame library in facility 0xBFC: an
// engine code c < 0 is carried as 0x8BFC0000 | min(-c, 0xFFFF).
constexpr uint32_t kAFResultEngineFacility = 0x8BFC0000u;

// 0 is Ok; an engine code that travelled comes back as itself; any other
// value is -1 with the message "AFResult %08X".
KTAVResult KTAVResultFromAFResult(uint32_t af);
// 0 for success and for code 0; the carried form for a failure.
uint32_t AFResultFromKTAVResult(const KTAVResult& result);
// The English text of an engine result ("Unknown" for codes it has none for).
const char* KTAVResultDescription(const KTAVResult& result);

#include "portable-core/time/AppendDurationText.h"

#include "portable-core/text/CLogText.h"
#include "portable-core/time/NoxDurationText.h"

namespace {

constexpr int kDurationCapacity = 127;
constexpr unsigned kDurationFlags = KTAVDurationNanoseconds | KTAVDurationMicroseconds | KTAVDurationMilliseconds |
                                    KTAVDurationSeconds | KTAVDurationMinutes | KTAVDurationHours | KTAVDurationDays |
                                    KTAVDurationUnitLetters | KTAVDurationSkipZero;
static_assert(kDurationFlags == 1527);

} // namespace

void AppendDurationText(CLogText& text, int64_t durationNs)
{
    char buffer[kDurationCapacity + 1] = {};
    KTAVFormatDuration(durationNs, buffer, kDurationCapacity, kDurationFlags, 0);
    text.Append(buffer);
}

/*
 * Lowers libavutil's process-wide log threshold to errors, on the first call only.
 */
#include "platform/videotoolbox/VTAVCodecLog.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

void VTQuietAVCodecLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

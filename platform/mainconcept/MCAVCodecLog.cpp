/*
 * Sets libavutil's process-wide log level to errors, once however often called.
 */
#include "platform/mainconcept/MCAVCodecLog.h"

#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

void MCQuietAVCodecLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

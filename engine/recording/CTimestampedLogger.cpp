/*
 * Relay turns a text message into one line made of the time of day, a level prefix and the text,
 * and hands it to the wrapped logger. The other calls pass straight through to that logger.
 * Without one, they null the target, skip the flush or fall back on the base class.
 */
#include "engine/recording/CTimestampedLogger.h"

#include "engine/recording/TimestampedLogText.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/NoxWallClock.h"

CTimestampedLogger::CTimestampedLogger(const CRelayLoggerPtr& downstream, int prefixStyle)
    : mDownstream(downstream),
      mPrefixStyle(prefixStyle)
{
}

CTimestampedLogger::~CTimestampedLogger()
{
    mDownstream = nullptr;
}

const char* CTimestampedLogger::GetLevelPrefix(int prefixStyle, int level)
{
    switch (level) {
    case 2:
        return prefixStyle == 2 ? "V: " : "";
    case 3:
        return prefixStyle == 2 ? "I: " : "";
    case 4:
        return prefixStyle == 1 || prefixStyle == 2 ? "WARNING: " : "";
    case 5:
        return prefixStyle == 1 || prefixStyle == 2 ? "ERROR: " : "";
    default:
        return "";
    }
}

int CTimestampedLogger::Relay(const char* origin, int level, const char* text, int length)
{
    if (!mDownstream)
        return length;
    // This test comes before the length and text checks and the trimming, so data bytes that
    // happen to equal a line end are kept.
    if (level <= 1)
        return mDownstream->Relay(origin, level, text, length);
    if (length <= 0)
        return length;
    if (text == nullptr)
        return 0;

    // Cuts all trailing line ends; a message of nothing else is dropped. In style 1, "full\r\n"
    // with length 6 at level 4 goes on as the time plus ": WARNING: full", and 4 is returned, the
    // added text not counted.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
        --length;
    if (length == 0)
        return 0;

    CLogText line;
    AppendTimeOfDayText(line, KTAVGetWallClockNs());
    line.Append(": ");
    line.Append(GetLevelPrefix(mPrefixStyle, level));
    line.Append(text, length);
    RelayLoggerText(mDownstream, origin, level, line);
    return length;
}

void CTimestampedLogger::GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter)
{
    if (mDownstream)
        mDownstream->GetTarget(out, kind, parameter);
    else
        out = nullptr;
}

void CTimestampedLogger::Flush()
{
    if (mDownstream)
        mDownstream->Flush();
}

int CTimestampedLogger::WriteData(const void* data, int length)
{
    return mDownstream ? mDownstream->WriteData(data, length) : CRelayLogger::WriteData(data, length);
}

int CTimestampedLogger::GetDataSocket(void** out, int direction)
{
    return mDownstream ? mDownstream->GetDataSocket(out, direction) : CRelayLogger::GetDataSocket(out, direction);
}

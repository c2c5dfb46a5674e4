#include "portable-core/time/LXTimeStampText.h"

void FormatMemberLabel(CLogText& text, const char* name)
{
    text.Append(" ", 1);
    text.Append(name ? name : "");
    text.Append(":", 1);
}

void LXTimeStampPrintFields(CLogText& text, const LXTimeStamp& stamp)
{
    FormatMemberLabel(text, "mStamp");
    text.AppendFormat(24, "%lld", static_cast<long long>(stamp));
}

void LXTimeStampToString(CLogText& text, const LXTimeStamp& stamp)
{
    text.Append("[", 1);
    text.Append("LXTimeStamp");
    LXTimeStampPrintFields(text, stamp);
    text.Append("]", 1);
}

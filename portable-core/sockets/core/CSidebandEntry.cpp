#include "portable-core/sockets/core/CSidebandEntry.h"

#include "portable-core/sockets/core/TPrintValue.h"

void CSidebandEntry::Print(CLogText& text) const
{
    text.Append("[Pos:");
    if (mPosition == kSequential)
        text.Append("Seq");
    else
        TPrintValue(text, mPosition);
    if (mTag) {
        text.Append(" Data:");
        mTag->Print(text);
    }
    if (mBand != 0) {
        text.Append(" Band:");
        text.AppendFormat(16, "%d", static_cast<int>(mBand));
    }
    text.Append("]");
}

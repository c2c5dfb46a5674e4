#pragma once

#include "portable-core/text/CLogText.h"
#include "portable-core/time/LXTimeStamp.h"

// Debug texts of time stamps and of the members of printed records.

// Appends " <name>:".
void FormatMemberLabel(CLogText& text, const char* name);

// Appends the stamp's fields: " mStamp:" and the stamp in "%lld" form.
void LXTimeStampPrintFields(CLogText& text, const LXTimeStamp& stamp);

// Appends "[LXTimeStamp mStamp:<stamp>]".
void LXTimeStampToString(CLogText& text, const LXTimeStamp& stamp);

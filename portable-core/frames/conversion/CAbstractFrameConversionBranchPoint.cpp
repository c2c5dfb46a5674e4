#include "portable-core/frames/conversion/CAbstractFrameConversionBranchPoint.h"

namespace {

void AppendPlacement(CLogText& text, const char* label, uint32_t placement)
{
    static const char* const kNames[4] = {"Right ", "Left ", nullptr, "Invalid "};
    if (!kNames[placement])
        return;
    text.Append(label);
    text.Append(": ");
    text.Append(kNames[placement]);
}

} // namespace

const char* CAbstractFrameConversionBranchPoint::GetSchemeName(uint32_t scheme)
{
    static const char* const kNames[6] = {"Dest",   "DestTransposed", "DestInset", "DestInsetTransposed",
                                          "Source", "SourceTransposed"};
    const uint32_t s = (scheme >> 8) & 7;
    return s < 6 ? kNames[s] : "<Unknown>";
}

void CAbstractFrameConversionBranchPoint::PrintBranchPoint(CLogText& text) const
{
    text.Append("[Scheme:");
    text.Append(GetSchemeName(mScheme));
    text.Append(" ");
    AppendPlacement(text, "Scaling", (mScheme >> 2) & 3);
    AppendPlacement(text, "Color", mScheme & 3);
    AppendPlacement(text, "Rotation", (mScheme >> 4) & 3);
    text.Append("Point:");
    mSpec.Print(text);
    text.Append("]");
}

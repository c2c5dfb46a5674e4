/*
 * Turns image, sound and conversion settings into short log text, appending to the caller's
 * CLogText and keeping no state. Printers of whole values nest: a buffer prints its traits, traits
 * print their deinterlace modes and geometry, and geometry prints its colour spec. A standalone
 * flag chooses between a bracketed value and a fragment that continues a longer description.
 * Printers of changes add nothing for compared fields that are equal, and otherwise fragments such
 * as ", Size: old -> new", meant to follow text already written.
 */
#include "portable-core/imageconversion/ValueDescriptions.h"

#include <cmath>
#include <cstdint>

#include "portable-core/imageconversion/ImageValueNames.h"
#include "portable-core/text/KTAVCompressedFormat.h"

namespace {

// Room for one formatted number or name of the descriptions.
constexpr int kFieldRoom = 64;
// Room for a "%.3f" of any double (up to 309 digits before the point).
constexpr int kRealRoom = 320;

// True for 0 as well as for the automatic value. The callers negate it, so a mode is printed only
// when it is neither of the two.
bool IsSetOrAuto(int32_t mode, int32_t autoValue) { return mode == 0 || mode == autoValue; }

// The label is appended apart from the format, so its length takes nothing from the room for the
// numbers: two 32-bit values need at most 11 characters each, plus the x.
void AppendNumberPair(CLogText& text, const char* label, int32_t a, int32_t b)
{
    text.Append(label);
    text.AppendFormat(2 * kFieldRoom, "%dx%d", a, b);
}

}  // namespace

void PrintImageRect(CLogText& text, const CImageRect& rect)
{
    if (rect.IsEmpty()) {
        text.Append("[Empty]");
        return;
    }
    // At the extremes of double one %.3f takes 314 characters (sign, 309 digits, point, three
    // decimals). Four make 1256, and the 13 literal characters bring that to 1269, within the 1280
    // given. A longer label has to be weighed against this.
    text.AppendFormat(4 * kRealRoom, "[L:%.3f T:%.3f R:%.3f B:%.3f]", rect.mLeft, rect.mTop, rect.mRight,
                      rect.mBottom);
}

// As a fragment the text starts with its own space, so callers add no separator, and a default
// spec adds nothing at all. Standing alone, the default is named, because the reader would
// otherwise see an empty value.
void PrintColorSpec(CLogText& text, const CColorSpec& spec, bool standalone)
{
    // The two special specs are recognised by the whole packed word. They must be handled before
    // the single fields are looked up by name below.
    const uint32_t word = spec.GetWord();
    if (word == CColorSpec::kColorSpecAny) {
        text.Append(standalone ? "[AnyColorSpec]" : " <AnyColorSpec>");
        return;
    }
    if (word == CColorSpec::kColorSpecDefault) {
        if (standalone)
            text.Append("[DefaultColorSpec]");
        return;
    }
    text.Append(standalone ? "[Format:" : " Format:");
    text.Append(GetVideoStandardName(spec.mVideoStandard));
    text.Append(" Primaries:");
    text.Append(GetColorPrimariesName(spec.mPrimaries));
    text.Append(" Transfer:");
    text.Append(GetTransferName(spec.mTransfer));
    text.Append(" Matrix:");
    text.Append(GetMatrixName(spec.mMatrix));
    if (spec.mFullRange)
        text.Append(" Full-Range");
    if (standalone)
        text.Append("]");
}

void PrintColorSpecChange(CLogText& text, const CColorSpec& oldSpec, const CColorSpec& newSpec)
{
    if (oldSpec == newSpec)
        return;
    text.Append(", ColorSpec: ");
    // Both sides are printed standalone on purpose: as a fragment, a default spec would vanish and
    // leave the arrow with nothing on one side.
    PrintColorSpec(text, oldSpec, true);
    text.Append(" -> ");
    PrintColorSpec(text, newSpec, true);
}

// Without standalone the text opens with a space instead of a bracket. The colour spec is always
// asked for as a fragment, since it sits inside this description either way.
void PrintImageGeometry(CLogText& text, const CImageGeometry& geometry, bool standalone)
{
    text.Append(standalone ? "[" : " ");
    text.Append(GetGeometryModeName(geometry.mGeometryMode));
    if (geometry.mVerticallyFlipped)
        text.Append(" Vertically-Flipped");
    const CImageRect& overscan = geometry.mOverscan;
    // One margin other than 0 is enough to print all four. Their order here is left, right, top,
    // bottom, unlike the left, top, right, bottom of PrintImageRect.
    if (overscan.mLeft != 0 || overscan.mTop != 0 || overscan.mRight != 0 || overscan.mBottom != 0)
        text.AppendFormat(4 * kRealRoom, " Overscan:%.2f,%.2f,%.2f,%.2f", overscan.mLeft, overscan.mRight,
                          overscan.mTop, overscan.mBottom);
    const int32_t width = geometry.mForcedAllocWidth;
    const int32_t height = geometry.mForcedAllocHeight;
    // A dimension of 0 counts as not forced and is left out: 1920 and 0 give "
    // ForcedAllocWidth:1920", while 1920 and 1088 give " ForcedAllocSize:1920x1088".
    if (width != 0 && height != 0)
        AppendNumberPair(text, " ForcedAllocSize:", width, height);
    else if (width != 0)
        text.AppendFormat(kFieldRoom, " ForcedAllocWidth:%d", width);
    else if (height != 0)
        text.AppendFormat(kFieldRoom, " ForcedAllocHeight:%d", height);
    PrintColorSpec(text, geometry.mColorSpec, false);
    if (standalone)
        text.Append("]");
}

void PrintImageGeometryChanges(CLogText& text, const CImageGeometry& oldGeometry, const CImageGeometry& newGeometry)
{
    if (!(oldGeometry.mOverscan == newGeometry.mOverscan)) {
        text.Append(", Overscan: ");
        PrintImageRect(text, oldGeometry.mOverscan);
        text.Append(" -> ");
        PrintImageRect(text, newGeometry.mOverscan);
    }
    const int32_t oldWidth = oldGeometry.mForcedAllocWidth;
    const int32_t oldHeight = oldGeometry.mForcedAllocHeight;
    const int32_t newWidth = newGeometry.mForcedAllocWidth;
    const int32_t newHeight = newGeometry.mForcedAllocHeight;
    if (oldWidth != newWidth || oldHeight != newHeight) {
        // A dimension takes part if it is set on either side, so that setting and clearing both
        // show. From 0x0 to 1920x0 only the width is printed, as "0 -> 1920"; from 640x0 to 0x480
        // both take part, giving "640x0 -> 0x480".
        const bool widths = oldWidth != 0 || newWidth != 0;
        const bool heights = oldHeight != 0 || newHeight != 0;
        if (widths && heights) {
            AppendNumberPair(text, ", ForcedAlloc: ", oldWidth, oldHeight);
            AppendNumberPair(text, " -> ", newWidth, newHeight);
        } else if (widths) {
            text.AppendFormat(2 * kFieldRoom, ", ForcedAllocWidth: %d -> %d", oldWidth, newWidth);
        } else if (heights) {
            text.AppendFormat(2 * kFieldRoom, ", ForcedAllocHeight: %d -> %d", oldHeight, newHeight);
        }
    }
    PrintColorSpecChange(text, oldGeometry.mColorSpec, newGeometry.mColorSpec);
}

// Unlike the geometry and colour spec fragments, this one has no leading space, so a caller that
// continues a line must write the separator first.
void PrintDeinterlaceMode(CLogText& text, const CDeinterlaceMode& modes, bool standalone)
{
    if (standalone)
        text.Append("[");
    text.Append("DeintHD:");
    text.Append(GetDeinterlaceModeName(modes.mHDMode));
    text.Append(" DeintSD:");
    text.Append(GetDeinterlaceModeName(modes.mSDMode));
    if (standalone)
        text.Append("]");
}

void PrintImageTraits(CLogText& text, const CImageTraits& traits)
{
    text.Append("[");
    text.Append(GetPixelFormatName(traits.mFormat.mPixelFormat));
    if (traits.mFormat.mComponentOrder != kComponentOrderNormal) {
        text.Append(" Order:");
        text.Append(GetComponentOrderName(traits.mFormat.mComponentOrder));
    }
    // One dimension other than 0 is enough here, so a half-filled size such as 1920x0 stays
    // visible. The allocation size below takes the pair form only when both are set.
    if (traits.mWidth != 0 || traits.mHeight != 0)
        AppendNumberPair(text, " ", traits.mWidth, traits.mHeight);
    // The test also drops negative ratios and NaN, not just an unset 0.
    if (traits.mPixelAspectRatio > 0)
        text.AppendFormat(kRealRoom, " PixelAspectRatio:%.3f", traits.mPixelAspectRatio);
    // Plane 0 alone stands for the allocation; the other planes are not printed.
    const int32_t rowLength = traits.mPlaneAllocWidth[0];
    const int32_t rowCount = traits.mPlaneAllocHeight[0];
    if (rowLength != 0 && rowCount != 0)
        AppendNumberPair(text, " AllocSize:", rowLength, rowCount);
    else if (rowLength != 0)
        text.AppendFormat(kFieldRoom, " AllocWidth:%d", rowLength);
    else if (rowCount != 0)
        text.AppendFormat(kFieldRoom, " AllocHeight:%d", rowCount);
    if (traits.mFlags & kImageFlagAlignTo64)
        text.Append(" Align-to-64");
    if (traits.mFlags & kImageFlagSlowMemory)
        text.Append(" Slow-memory");
    if ((traits.mFlags >> kImageFlagAlphaShift) & 0xFFFF)
        text.AppendFormat(kFieldRoom, " Alpha:%d", static_cast<int>(traits.GetAlphaLevel()));
    // This flag is reported by its absence: the words appear when the bit is clear, whereas the
    // alignment and memory flags above are named when set.
    if (!(traits.mFlags & kImageFlagDecoderOverscan))
        text.Append(" No-decoder-overscan");
    // One mode other than kNowhere brings out both, so the pair is always read together.
    if (traits.mDeinterlace.mSDMode != CDeinterlaceMode::kNowhere ||
        traits.mDeinterlace.mHDMode != CDeinterlaceMode::kNowhere) {
        text.Append(" ");
        PrintDeinterlaceMode(text, traits.mDeinterlace, false);
    }
    PrintImageGeometry(text, traits.mGeometry, false);
    text.Append("]");
}

void PrintImageTraitsChanges(CLogText& text, const CImageTraits& oldTraits, const CImageTraits& newTraits)
{
    if (!(oldTraits.mFormat == newTraits.mFormat)) {
        text.Append(", Format: ");
        text.Append(GetPixelFormatName(oldTraits.mFormat.mPixelFormat));
        text.Append(" -> ");
        text.Append(GetPixelFormatName(newTraits.mFormat.mPixelFormat));
    }
    if (oldTraits.mWidth != newTraits.mWidth || oldTraits.mHeight != newTraits.mHeight) {
        AppendNumberPair(text, ", Size: ", oldTraits.mWidth, oldTraits.mHeight);
        AppendNumberPair(text, " -> ", newTraits.mWidth, newTraits.mHeight);
    }
    if (oldTraits.mPixelAspectRatio != newTraits.mPixelAspectRatio)
        text.AppendFormat(2 * kRealRoom, ", PAR: %.3f -> %.3f", oldTraits.mPixelAspectRatio,
                          newTraits.mPixelAspectRatio);
    // The stored fields decide whether a change is reported and in which form, while the numbers
    // shown come from the accessors.
    if (oldTraits.mPlaneAllocWidth[0] != newTraits.mPlaneAllocWidth[0] ||
        oldTraits.mPlaneAllocHeight[0] != newTraits.mPlaneAllocHeight[0]) {
        const bool lengths = oldTraits.mPlaneAllocWidth[0] != 0 || newTraits.mPlaneAllocWidth[0] != 0;
        const bool counts = oldTraits.mPlaneAllocHeight[0] != 0 || newTraits.mPlaneAllocHeight[0] != 0;
        const int32_t oldLength = oldTraits.GetPlaneAllocWidth(0);
        const int32_t oldCount = oldTraits.GetPlaneAllocHeight(0);
        const int32_t newLength = newTraits.GetPlaneAllocWidth(0);
        const int32_t newCount = newTraits.GetPlaneAllocHeight(0);
        if (lengths && counts) {
            AppendNumberPair(text, ", Alloc: ", oldLength, oldCount);
            AppendNumberPair(text, " -> ", newLength, newCount);
        } else if (lengths) {
            // At least one of the two fields differs here, so at least one is other than 0 on some
            // side. If the widths are both 0, the heights must have changed, and the last branch
            // needs no test of its own.
            text.AppendFormat(2 * kFieldRoom, ", AllocWidth: %d -> %d", oldLength, newLength);
        } else {
            text.AppendFormat(2 * kFieldRoom, ", AllocHeight: %d -> %d", oldCount, newCount);
        }
    }
    PrintImageGeometryChanges(text, oldTraits.mGeometry, newTraits.mGeometry);
}

void PrintImageBufferSpec(CLogText& text, const CImageBufferSpec& spec)
{
    text.Append("[");
    // The plane count follows from the pixel format, so pointers in unused entries are not
    // printed. Each entry ends in a space, which separates it from the next one or from the
    // bracketed traits.
    const int planes = GetPlaneCount(spec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planes; ++plane)
        text.AppendFormat(kFieldRoom, "%d:%p ", plane, static_cast<const void*>(spec.mPlanes[plane]));
    PrintImageTraits(text, spec);
    text.Append("]");
}

void PrintScalingOptions(CLogText& text, const CImageConversionOptions& options)
{
    text.Append("[Mode:");
    text.Append(GetImageScalingModeName(options.mScalingMode));
    // The destination rectangle is left out in automatic mode even if one is set, and an empty one
    // is left out in the other modes.
    if (options.mScalingMode != kScalingAuto && !options.mDestRect.IsEmpty()) {
        text.Append(" DestRect:");
        PrintImageRect(text, options.mDestRect);
    }
    if (!IsSetOrAuto(options.mDropField, kDropFieldAuto)) {
        text.Append(" DropField:");
        text.Append(GetDropFieldName(options.mDropField));
    }
    // The overscan rectangle depends on the mode: with the mode at 0 or automatic it is not shown,
    // whatever it holds.
    if (!IsSetOrAuto(options.mOverscanMode, kOverscanAuto)) {
        text.Append(" Overscan:");
        text.Append(GetOverscanModeName(options.mOverscanMode));
        text.Append(" OverscanRect:");
        PrintImageRect(text, options.mOverscanRect);
    }
    text.Append("]");
}

void PrintColorAdjustment(CLogText& text, const CImageConversionOptions& options)
{
    // This answer serves direct callers; PrintImageConversionOptions comes here only when the
    // colour part is active.
    if (!options.IsColorPartActive()) {
        text.Append("[None]");
        return;
    }
    text.AppendFormat(3 * kRealRoom, "[Brightness:%.3f Contrast:%.3f Saturation:%.3f]", options.mBrightness,
                      options.mContrast, options.mSaturation);
}

// The parts are joined so that no stray space appears whichever are active. Scaling with rotation
// gives "[Scaling:[...] Rotation:... ApproxScalingOK:true]", and rotation alone gives
// "[Rotation:...]".
void PrintImageConversionOptions(CLogText& text, const CImageConversionOptions& options)
{
    const bool scaling = options.IsScalingPartActive();
    const bool colors = options.IsColorPartActive();
    const bool rotation = options.mRotation != kRotationUnchanged;
    if (!scaling && !colors && !rotation) {
        text.Append("[None]");
        return;
    }
    text.Append("[");
    if (scaling) {
        text.Append("Scaling:");
        PrintScalingOptions(text, options);
        if (colors)
            text.Append(" ");
    }
    if (colors) {
        text.Append("Colors:");
        PrintColorAdjustment(text, options);
    }
    if (rotation) {
        if (scaling || colors)
            text.Append(" ");
        text.Append("Rotation:");
        text.Append(GetImageRotationName(options.mRotation));
    }
    // The approximation flags come after all the parts and matter only for an active one. Each can
    // start with a space because its part has already been written.
    if (scaling) {
        text.Append(" ApproxScalingOK:");
        text.Append((options.mApproximation & kApproxScalingOK) ? "true" : "false");
    }
    if (colors) {
        text.Append(" ApproxColorsOK:");
        text.Append((options.mApproximation & kApproxColorsOK) ? "true" : "false");
    }
    text.Append("]");
}

void PrintSoundTraits(CLogText& text, const CSoundTraits& traits)
{
    text.Append("[SampleType:");
    text.Append(traits.GetSampleType().GetName());
    text.AppendFormat(2 * kFieldRoom, " Channels:%d SampleRate:%d]", traits.GetChannelCount(),
                      traits.GetSampleRate());
}

// A negative rate means there is none to show, while 0 is printed as a value: -1 and 0 give
// "[Format:... MaxBitrate:0]".
void PrintCompressedFormat(CLogText& text, int32_t format, int32_t bitRate, int32_t maxBitRate)
{
    text.Append("[Format:");
    text.Append(CompressedFormatName(static_cast<uint32_t>(format)));
    if (bitRate >= 0)
        text.AppendFormat(kFieldRoom, " Bitrate:%d", bitRate);
    if (maxBitRate >= 0)
        text.AppendFormat(kFieldRoom, " MaxBitrate:%d", maxBitRate);
    text.Append("]");
}

// Picks the shortest form that keeps the rate recognisable: 25 gives "25fps", 12.5 gives
// "12.50fps", and 30000/1001 gives "29.97(30000/1001)fps", since its hundredths, about 2997.003,
// are not whole. The fraction is only printed, never checked against the rate.
void PrintFrameRate(CLogText& text, int32_t numerator, int32_t denominator, double framesPerSecond)
{
    const double whole = std::trunc(framesPerSecond);
    const double hundredths = 100 * framesPerSecond;
    if (std::fabs(framesPerSecond - whole) < 1e-9) {
        // Whole rates beyond 32 bits keep their digits instead of wrapping.
        if (whole >= INT32_MIN && whole <= INT32_MAX)
            text.AppendFormat(kFieldRoom, "%dfps", static_cast<int32_t>(whole));
        else
            text.AppendFormat(kRealRoom, "%.0ffps", whole);
    } else if (std::fabs(hundredths - std::trunc(hundredths)) < 1e-9) {
        text.AppendFormat(kRealRoom, "%.2ffps", framesPerSecond);
    } else {
        // Infinities and NaN also end up here: subtracting their truncated value gives NaN, which
        // fails both comparisons above.
        text.AppendFormat(kRealRoom + 2 * kFieldRoom, "%.2f(%d/%d)fps", framesPerSecond, numerator, denominator);
    }
}

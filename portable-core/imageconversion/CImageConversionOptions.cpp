/*
 * Decides how a conversion places, crops, scales and recolours a picture, and compares, hashes and
 * merges such requests. ResolveScaling is the centre: it turns a requested or automatic mode, the
 * source's visible size and the destination into a final mode and placement, or
 * kScalingImpossible. ApplyOverscan and the drop-field methods rewrite traits and plane pointers,
 * while SetAspectFit fills in a destination rectangle and a crop. In merging and loose comparison
 * an auto mode, or a colour part of zeros, stands for unspecified. The predicates and hashes must
 * agree on which fields count in which mode.
 */
#include "portable-core/imageconversion/CImageConversionOptions.h"

#include <algorithm>
#include <utility>
#include <bit>
#include <cmath>
#include <cstring>

#include "portable-core/imageconversion/GetAlignedPlaneRect.h"

namespace {

// Cast to unsigned because std::rotl takes unsigned types alone.
uint32_t Rotl(int32_t value, int bits) { return std::rotl(static_cast<uint32_t>(value), bits); }

// True when the mode asks for nothing by itself: zero or its auto value. Callers negate it to
// detect an explicit request.
bool IsSetOrAuto(int32_t mode, int32_t autoValue) { return mode == 0 || mode == autoValue; }

// The picture inside the traits' allocation: the effective size less the
// margins, with the margins themselves.
struct VisibleArea {
    CImageRect margins;
    double width;
    double height;
};

VisibleArea GetVisibleArea(const CImageTraits& traits)
{
    VisibleArea area;
    // The four members are widths to take off each side, not coordinates: an effective width of
    // 720 with 8 left and 8 right leaves 704.
    area.margins = GetAlignedPlaneRect(traits);
    area.width = traits.GetEffectiveWidth() - area.margins.mLeft - area.margins.mRight;
    area.height = traits.GetEffectiveHeight() - area.margins.mTop - area.margins.mBottom;
    return area;
}

// The picture a conversion places: the source's visible size and the axes
// its geometry halves, both turned with a quarter turn or a diagonal mirror.
// (A transposed copy of the traits keeps the geometry mode, which would then
// halve the other axis.)
struct PlacedPicture {
    double width;
    double height;
    bool halvesWidth;
    bool halvesHeight;
};

PlacedPicture GetPlacedPicture(const CImageTraits& source, int32_t rotation)
{
    const VisibleArea visible = GetVisibleArea(source);
    PlacedPicture picture{visible.width, visible.height, source.mGeometry.HalvesWidth(),
                          source.mGeometry.HalvesHeight()};
    // The range test relies on the turns that swap the axes having consecutive values from
    // kRotationBackslash to kRotation90CCW.
    if (rotation >= kRotationBackslash && rotation <= kRotation90CCW) {
        std::swap(picture.width, picture.height);
        std::swap(picture.halvesWidth, picture.halvesHeight);
    }
    return picture;
}

int32_t ResolveAutoGeometryOf(const PlacedPicture& picture, const CImageTraits& source,
                              const CImageTraits& destination)
{
    const int32_t destWidth = destination.GetEffectiveWidth();
    const int32_t destHeight = destination.GetEffectiveHeight();
    // An axis is halved when the picture is too large for the destination, or when the
    // destination's geometry halves that axis and the picture's does not. A 1920 x 1080 picture
    // for a plain 960 x 1080 destination is wide but not tall, which gives half width.
    const bool wide = picture.width > destWidth || (!picture.halvesWidth && destination.mGeometry.HalvesWidth());
    const bool tall = picture.height > destHeight || (destination.mGeometry.HalvesHeight() && !picture.halvesHeight);
    if (wide && tall)
        return kScalingOneFourth;
    if (wide)
        return kScalingHalfWidth;
    if (tall)
        return kScalingHalfHeight;
    // Reached when neither axis needs halving, so a size change takes precedence over
    // deinterlacing.
    if (source.mDeinterlace.mSDMode == CDeinterlaceMode::kNowhere &&
        destination.mDeinterlace.mSDMode != CDeinterlaceMode::kNowhere)
        return kScalingDeinterlace;
    return kScalingNone;
}

// The two target sizes of one axis: the lower bound wins over a smaller
// destination rectangle, the upper bound caps a larger one.
struct AxisTarget {
    double lower;
    double upper;
};

// Places one axis of the picture: from the rectangle's start, its size when
// it has one, else from 0 at the upper target size.
double PlaceAxis(const AxisTarget& target, double requested, double rectStart, double& start)
{
    // With bounds of 960 and 960, as for half width of 1920, a request of 500 or 1200 ends at 960.
    // With bounds of 0 and 1280, as for resampling, 500 stays and 2000 becomes 1280. Without a
    // request start keeps the caller's value.
    if (requested > 0) {
        const double size = target.lower > requested ? target.lower : std::min(requested, target.upper);
        start = rectStart;
        return size;
    }
    return target.upper;
}

// Keeps the centre and scales both half extents; a factor of 0 collapses the rectangle to its
// centre point.
CImageRect ScaleAbout(const CImageRect& rect, double factor)
{
    const double cx = (rect.mLeft + rect.mRight) / 2;
    const double cy = (rect.mTop + rect.mBottom) / 2;
    const double halfW = (rect.mRight - rect.mLeft) / 2 * factor;
    const double halfH = (rect.mBottom - rect.mTop) / 2 * factor;
    return {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

CImageRect Centred(const CImageRect& area, double width, double height)
{
    const double cx = (area.mLeft + area.mRight) / 2;
    const double cy = (area.mTop + area.mBottom) / 2;
    return {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
}

// Rounds towards zero, so with a step of 4 both 13 and -13 lose 1 in magnitude. A step that is not
// positive turns snapping off.
double TruncateToMultiple(double value, double step) { return step > 0 ? std::trunc(value / step) * step : value; }

}  // namespace

bool CImageConversionOptions::IsScalingPartActive() const
{
    if (!IsSetOrAuto(mDropField, kDropFieldAuto) || !IsSetOrAuto(mOverscanMode, kOverscanAuto))
        return true;
    // kScalingNone still counts as a request when it comes with a destination rectangle, because
    // that sets a position.
    return mScalingMode != kScalingAuto && (mScalingMode != kScalingNone || !mDestRect.IsEmpty());
}

bool CImageConversionOptions::IsColorPartActive() const
{
    return mBrightness != 0 || mContrast != 0 || mSaturation != 0;
}

// Changes the traits' margins for the override and add modes and leaves them alone in the others.
// IsNoOp and AllowsPlainCopy treat those others as nothing to do.
void CImageConversionOptions::ApplyOverscan(const CImageConversionOptions& options, CImageTraits& traits,
                                            bool skipAuto)
{
    if (skipAuto && options.mOverscanMode == kOverscanAuto)
        return;
    CImageRect& overscan = traits.mGeometry.mOverscan;
    const CImageRect& rect = options.mOverscanRect;
    if (options.mOverscanMode == kOverscanOverride) {
        traits.ResolveDecoderOverscan();
        overscan = rect;
    } else if (options.mOverscanMode == kOverscanAddTo) {
        // Resolved before adding, so the four sums build on the margins that this call settles.
        traits.ResolveDecoderOverscan();
        overscan.mLeft += rect.mLeft;
        overscan.mTop += rect.mTop;
        overscan.mRight += rect.mRight;
        overscan.mBottom += rect.mBottom;
    }
}

// Keeps one field by describing two stored rows as a single row of twice the length. The result
// tells whether the picture must start one row later, not whether the traits changed:
// kDropFieldOdd rewrites them and still returns false.
bool CImageConversionOptions::ApplyDropFieldToTraits(const CImageConversionOptions& options, CImageTraits& traits,
                                                     const CImageTraits& destination, bool allowAuto)
{
    int field = 0;
    if (options.mDropField == kDropFieldAuto && allowAuto)
        field = GetAutoDropField(traits, destination);
    else if (options.mDropField == kDropFieldEven || options.mDropField == kDropFieldOdd)
        field = options.mDropField;
    // Nothing was requested, or auto was not allowed or found no field to drop.
    if (field == 0)
        return false;
    // A picture that already is one field (or half height) has no second
    // field to drop: the mode word has no quarter height, so dropping again
    // would leave the old row count at twice the row length, past the
    // buffer's end.
    if (traits.mGeometry.HalvesHeight())
        return false;

    // The copy supplies the old plane sizes, since the geometry fields are altered before the loop
    // below asks for them.
    const CImageTraits old = traits;
    CImageGeometry& geometry = traits.mGeometry;
    // Doubled row lengths wrap like the rest of the layout arithmetic.
    auto twice = [](int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) * 2u); };
    geometry.mForcedAllocWidth = twice(geometry.mForcedAllocWidth);
    geometry.mForcedAllocHeight >>= 1;
    // Half the rows at twice the ratio keep height x ratio / width the same, which is the shape
    // SetAspectFit works with.
    traits.mPixelAspectRatio *= 2;
    // The low two bits hold the halving, so the drop-field values must fit them; the upper six
    // bits are kept.
    geometry.mGeometryMode = static_cast<uint8_t>((geometry.mGeometryMode & 0xFC) + field);
    for (int plane = 0; plane < 4; ++plane) {
        // The width comes through the getter and the height from the stored field. A plane of 720
        // x 480 becomes 1440 x 240.
        traits.mPlaneAllocWidth[plane] = twice(old.GetPlaneAllocWidth(plane));
        traits.mPlaneAllocHeight[plane] = old.mPlaneAllocHeight[plane] >> 1;
    }
    return field == kDropFieldEven;
}

void CImageConversionOptions::ApplyDropField(const CImageConversionOptions& options, CImageBufferSpec& spec,
                                             const CImageTraits& destination, bool allowAuto)
{
    int64_t rowBytes[4];
    // Taken before the traits change. Afterwards a row counts double, and the shift below would
    // skip two stored rows instead of one.
    for (int plane = 0; plane < 4; ++plane)
        rowBytes[plane] = spec.GetPlaneRowBytes(plane);
    // With 720-byte rows a dropped even field moves the start by 720 while rows become 1440 long,
    // so stored rows 1, 3, 5 and so on remain.
    if (!ApplyDropFieldToTraits(options, spec, destination, allowAuto))
        return;
    // The picture now starts at row 1 of every plane.
    for (int plane = 0; plane < 4; ++plane)
        if (spec.mPlanes[plane] != nullptr)
            spec.mPlanes[plane] += rowBytes[plane];
}

int32_t CImageConversionOptions::GetAutoDropField(const CImageTraits& source, const CImageTraits& destination)
{
    // A source that already has half its rows has no field left to drop.
    if (source.mGeometry.HalvesHeight())
        return kDropFieldNone;
    // The low two bits tell which field the destination leaves out, and the source then drops the
    // matching one: top goes with even, bottom with odd.
    const int halving = destination.mGeometry.mGeometryMode & 3;
    if (halving == kDropTopField)
        return kDropFieldEven;
    if (halving == kDropBottomField)
        return kDropFieldOdd;
    return kDropFieldNone;
}

// The answer for an unrotated picture; ResolveScaling passes the turned picture instead when there
// is a rotation.
int32_t CImageConversionOptions::ResolveAutoGeometry(const CImageTraits& source, const CImageTraits& destination)
{
    return ResolveAutoGeometryOf(GetPlacedPicture(source, kRotationUnchanged), source, destination);
}

// Settles the mode first, then the size range of each axis, then the placement, and checks at the
// end that it fits. The result is the mode to use, with filters removed on axes that keep their
// size, or kScalingImpossible.
int32_t CImageConversionOptions::ResolveScaling(const CImageConversionOptions& options, const CImageTraits& source,
                                                const CImageTraits& destination, CImageRect& placement,
                                                int32_t rotation, bool allowAuto)
{
    const PlacedPicture picture = GetPlacedPicture(source, rotation);
    const double destWidth = destination.GetEffectiveWidth();
    const double destHeight = destination.GetEffectiveHeight();
    // Callers get the whole destination when the mode is refused early. Its left and top of 0 also
    // serve as the start for an axis without a requested size.
    placement = {0, 0, destWidth, destHeight};

    int32_t mode = options.mScalingMode;
    double requestedWidth = 0;
    double requestedHeight = 0;
    // An automatic mode ignores mDestRect. When auto is not allowed it stays kScalingAuto and the
    // picture keeps its own size.
    if (mode == kScalingAuto) {
        if (allowAuto)
            mode = ResolveAutoGeometryOf(picture, source, destination);
    } else {
        const CImageRect& rect = options.mDestRect;
        if (std::isnan(rect.mLeft) || std::isnan(rect.mTop) || std::isnan(rect.mRight) || std::isnan(rect.mBottom))
            return kScalingImpossible;
        requestedWidth = options.mDestRect.mRight - options.mDestRect.mLeft;
        requestedHeight = options.mDestRect.mBottom - options.mDestRect.mTop;
    }

    const double u = picture.width;
    const double v = picture.height;

    // Equal bounds fix the size of an axis. They start at the picture's own size, and the modes
    // below replace them where they scale.
    AxisTarget horizontal{u, u};
    AxisTarget vertical{v, v};
    switch (mode) {
    case kScalingAuto:
    case kScalingDeinterlace:
        break;
    case kScalingHalfWidth:
        horizontal = {u / 2, u / 2};
        break;
    case kScalingHalfHeight:
        vertical = {v / 2, v / 2};
        break;
    case kScalingOneFourth:
        horizontal = {u / 2, u / 2};
        vertical = {v / 2, v / 2};
        break;
    default:
        // The range is checked before the bit tests, so that unknown values do not pass as
        // resampling modes.
        if (mode < kScalingNone || mode > kResampleHigh)
            return kScalingImpossible;
        // Each axis has its own filter bits. An axis without them keeps the picture's size, while
        // a resampled one may take any size up to the destination's.
        if (mode & kResampleHorizontalBits)
            horizontal = {0, destWidth};
        if (mode & kResampleVerticalBits)
            vertical = {0, destHeight};
        break;
    }

    // A 1920-wide picture resampled into 1280 without a rectangle ends at 0 to 1280. With
    // kScalingNone it stays 1920 wide and fails the fit test below.
    const double finalWidth = PlaceAxis(horizontal, requestedWidth, options.mDestRect.mLeft, placement.mLeft);
    placement.mRight = placement.mLeft + finalWidth;
    const double finalHeight = PlaceAxis(vertical, requestedHeight, options.mDestRect.mTop, placement.mTop);
    placement.mBottom = placement.mTop + finalHeight;

    // Sizes are compared as whole pixels, so 720.4 against 720 counts as unchanged.
    if (mode >= kResampleHorizLow && mode <= kResampleHigh) {
        // An axis without a size change needs no filter.
        if (std::trunc(u) == std::trunc(finalWidth))
            mode &= ~kResampleHorizontalBits;
        if (std::trunc(v) == std::trunc(finalHeight))
            mode &= ~kResampleVerticalBits;
    }

    // Written so that a NaN anywhere counts as not fitting; a placement that
    // collapses in one direction would write nothing while answering success.
    const bool fits = placement.mLeft >= 0 && placement.mTop >= 0 && placement.mRight <= destWidth &&
                      placement.mBottom <= destHeight && placement.mLeft < placement.mRight &&
                      placement.mTop < placement.mBottom;
    return fits ? mode : kScalingImpossible;
}

// True when the options ask for no change at all. mApproximation plays no part, since it matters
// only where there is something to approximate.
bool CImageConversionOptions::IsNoOp(const CImageConversionOptions& options, const CImageRect* rect)
{
    if (!IsSetOrAuto(options.mDropField, kDropFieldAuto) || !IsSetOrAuto(options.mOverscanMode, kOverscanAuto))
        return false;
    if (options.mScalingMode != kScalingAuto) {
        if (options.mScalingMode != kScalingNone)
            return false;
        // A destination rectangle is harmless only if it is the area the caller works on anyway;
        // without a rect to compare, it must be empty.
        if (!options.mDestRect.IsEmpty() && (rect == nullptr || !(*rect == options.mDestRect)))
            return false;
    }
    return !options.IsColorPartActive() && options.mRotation == kRotationUnchanged;
}

bool CImageConversionOptions::IsNoOpUnchecked(const CImageConversionOptions& options, const CImageRect& rect)
{
    return IsNoOp(options, &rect);
}

// Wider than IsNoOp: a resampling mode also passes when source and destination rectangles
// coincide, as there is then nothing to resample. Halving and deinterlacing modes do not pass.
bool CImageConversionOptions::AllowsPlainCopy(const CImageConversionOptions& options, const CImageRect& sourceRect,
                                              const CImageRect& destinationRect)
{
    if (options.IsColorPartActive() || options.mRotation != kRotationUnchanged)
        return false;
    if (!IsSetOrAuto(options.mDropField, kDropFieldAuto) || !IsSetOrAuto(options.mOverscanMode, kOverscanAuto))
        return false;
    if (options.mScalingMode == kScalingAuto)
        return true;
    if (!options.mDestRect.IsEmpty() && !(options.mDestRect == destinationRect))
        return false;
    if (options.mScalingMode == kScalingNone)
        return true;
    if (options.mScalingMode >= kResampleHorizLow && options.mScalingMode <= kResampleHigh)
        return sourceRect == destinationRect;
    return false;
}

// Each scaling mode is a bit in supportedMask, which also carries the colour and rotation flags.
// The output exact is written on success alone and turns false when scaling or colour has to be
// approximated.
bool CImageConversionOptions::IsScalingSupportedBy(const CImageConversionOptions& options, uint32_t supportedMask,
                                                   bool* exact)
{
    auto supports = [supportedMask](int32_t mode) {
        // The range is tested before the shift, since shifting by a negative count or by 32 and
        // more is undefined.
        return mode >= 0 && mode < 32 && (supportedMask & (1u << mode)) != 0;
    };
    bool isExact = true;
    const int32_t mode = options.mScalingMode;
    if (!supports(mode)) {
        // Substitutes are considered only with the caller's consent through kApproxScalingOK.
        if (!(options.mApproximation & kApproxScalingOK))
            return false;
        // Nearby modes of lower or equal quality per axis.
        uint32_t nearby = 0;
        switch (mode) {
        case 2: nearby = 1u << 1 | 1u << 2; break;
        case 3: nearby = 1u << 1 | 1u << 2 | 1u << 3; break;
        case 6: nearby = 1u << 5 | 1u << 6; break;
        case 7: nearby = 1u << 5 | 1u << 6 | 1u << 7; break;
        case 8: nearby = 1u << 4 | 1u << 8; break;
        case 9: nearby = 1u << 5 | 1u << 9; break;
        case 10: nearby = 1u << 5 | 1u << 6 | 1u << 9 | 1u << 10; break;
        case 11:
        case 14: nearby = 1u << 5 | 1u << 6 | 1u << 9 | 1u << 10 | 1u << mode; break;
        case 12: nearby = 1u << 4 | 1u << 8 | 1u << 12; break;
        case 13: nearby = 1u << 5 | 1u << 9 | 1u << 13; break;
        case 18:
        case 19: nearby = 1u << mode | 1u << kScalingOneFourth; break;
        default: nearby = (mode >= 0 && mode < 32) ? 1u << mode : 0; break;
        }
        // One substitute is enough. For mode 10, a mask with just bit 6 among 5, 6, 9 and 10 is
        // accepted as inexact. The method does not say which mode will stand in.
        if ((supportedMask & nearby) == 0)
            return false;
        isExact = false;
    }
    // Colour has its own consent flag, so scaling may be approximated while a missing colour
    // adjustment is still refused.
    if (options.IsColorPartActive() && !(supportedMask & kSupportsColorAdjustment)) {
        if (!(options.mApproximation & kApproxColorsOK))
            return false;
        isExact = false;
    }
    // Rotation has no approximate form, so missing support always refuses it.
    if (!(supportedMask & kSupportsRotation) && options.mRotation != kRotationUnchanged)
        return false;
    if (exact != nullptr)
        *exact = isExact;
    return true;
}

// Auto matches anything here, which makes the relation non-transitive: two different explicit
// modes both match auto but not each other. Do not use it to key a table.
bool CImageConversionOptions::ScalingPartMatches(const CImageConversionOptions& a, const CImageConversionOptions& b)
{
    if (a.mScalingMode != kScalingAuto && b.mScalingMode != kScalingAuto &&
        (a.mScalingMode != b.mScalingMode || !(a.mDestRect == b.mDestRect)))
        return false;
    if (a.mOverscanMode != kOverscanAuto && b.mOverscanMode != kOverscanAuto) {
        if (a.mOverscanMode != b.mOverscanMode)
            return false;
        // With the overscan unapplied on both sides the rectangles have no effect and may differ.
        if (a.mOverscanMode != kOverscanUnapplied && !(a.mOverscanRect == b.mOverscanRect))
            return false;
    }
    return a.mDropField == b.mDropField || a.mDropField == kDropFieldAuto || b.mDropField == kDropFieldAuto;
}

// The strict counterpart of ScalingPartMatches: auto equals only auto. Rectangles are compared
// just where the mode makes use of them, so leftover values do not matter.
bool CImageConversionOptions::ScalingPartIsEquivalent(const CImageConversionOptions& a,
                                                      const CImageConversionOptions& b)
{
    if (a.mScalingMode != b.mScalingMode || a.mDropField != b.mDropField || a.mOverscanMode != b.mOverscanMode)
        return false;
    if (a.mScalingMode != kScalingAuto && !(a.mDestRect == b.mDestRect))
        return false;
    return IsSetOrAuto(a.mOverscanMode, kOverscanAuto) || a.mOverscanRect == b.mOverscanRect;
}

// Loose on scaling and colour, where an unspecified side matches, but exact on the approximation
// flags and the rotation. IsEquivalent is the strict test that goes with GetHash.
bool CImageConversionOptions::IsEqual(const CImageConversionOptions& a, const CImageConversionOptions& b)
{
    return a.mApproximation == b.mApproximation && ScalingPartMatches(a, b) && ColorAdjustmentMatches(a, b) &&
           a.mRotation == b.mRotation;
}

bool CImageConversionOptions::IsEquivalent(const CImageConversionOptions& a, const CImageConversionOptions& b)
{
    if (!ScalingPartIsEquivalent(a, b))
        return false;
    if (a.mBrightness != b.mBrightness || a.mContrast != b.mContrast || a.mSaturation != b.mSaturation ||
        a.mRotation != b.mRotation)
        return false;
    // The exclusive or leaves the flags that differ. A flag counts only if its part is active, and
    // testing a is enough because both sides hold equal parts by now.
    const uint32_t differing = a.mApproximation ^ b.mApproximation;
    if (a.IsScalingPartActive() && (differing & kApproxScalingOK))
        return false;
    if (a.IsColorPartActive() && (differing & kApproxColorsOK))
        return false;
    return true;
}

// Mixes in a rectangle under the same conditions as ScalingPartIsEquivalent compares it. Change
// both together, or equivalent options will hash differently.
uint32_t CImageConversionOptions::ScalingPartHash(const CImageConversionOptions& options)
{
    uint32_t hash = Rotl(options.mDropField, 11) ^ Rotl(options.mOverscanMode, 17) ^ Rotl(options.mScalingMode, 20);
    if (options.mScalingMode != kScalingAuto)
        hash ^= options.mDestRect.GetHash();
    if (!IsSetOrAuto(options.mOverscanMode, kOverscanAuto))
        hash ^= std::rotl(options.mOverscanRect.GetHash(), 5);
    return hash;
}

uint32_t CImageConversionOptions::GetHash() const
{
    uint32_t hash = ScalingPartHash(*this);
    hash ^= Rotl(mRotation, 29) ^ std::rotl(ColorAdjustmentHash(*this), 14);
    // As in IsEquivalent, an approximation flag takes part only while its part is active. Each
    // active part also leaves a mark of its own, whether its flag is set or not.
    if (IsScalingPartActive())
        hash ^= (mApproximation & kApproxScalingOK) ? 0x7000u : 0x6000u;
    if (IsColorPartActive())
        hash ^= (mApproximation & kApproxColorsOK) ? 0x16000000u : 0x14000000u;
    return hash;
}

// The other side wins wherever it is explicit. A mode travels with its rectangle, so the two never
// come from different sources.
void CImageConversionOptions::OverrideScalingPart(CImageConversionOptions& options,
                                                  const CImageConversionOptions& other)
{
    if (other.mScalingMode != kScalingAuto) {
        options.mScalingMode = other.mScalingMode;
        options.mDestRect = other.mDestRect;
    }
    if (other.mOverscanMode != kOverscanAuto) {
        options.mOverscanMode = other.mOverscanMode;
        options.mOverscanRect = other.mOverscanRect;
    }
    if (other.mDropField != kDropFieldAuto)
        options.mDropField = other.mDropField;
}

// The reverse of OverrideScalingPart: existing explicit values stay, and just the auto ones are
// taken from other.
void CImageConversionOptions::FillScalingPart(CImageConversionOptions& options, const CImageConversionOptions& other)
{
    if (options.mScalingMode == kScalingAuto) {
        options.mScalingMode = other.mScalingMode;
        options.mDestRect = other.mDestRect;
    }
    if (options.mOverscanMode == kOverscanAuto) {
        options.mOverscanMode = other.mOverscanMode;
        options.mOverscanRect = other.mOverscanRect;
    }
    if (options.mDropField == kDropFieldAuto)
        options.mDropField = other.mDropField;
}

void CImageConversionOptions::Override(const CImageConversionOptions& other)
{
    // The flags and the rotation are taken over unconditionally, so an unrotated other resets an
    // existing rotation.
    mApproximation = other.mApproximation;
    OverrideScalingPart(*this, other);
    OverrideColorAdjustment(*this, other);
    mRotation = other.mRotation;
}

// Existing choices win. mApproximation is left alone, and kRotationUnchanged counts as
// unspecified, so a deliberate lack of rotation cannot be told from none given.
void CImageConversionOptions::FillUnspecified(const CImageConversionOptions& other)
{
    FillScalingPart(*this, other);
    FillColorAdjustment(*this, other);
    if (mRotation == kRotationUnchanged)
        mRotation = other.mRotation;
}

// Sets mDestRect, mOverscanMode and mOverscanRect, and leaves mScalingMode to the caller. A zoom
// of 0 shows the whole picture, 1 fills the area, values between blend the two, values above 1
// enlarge the filled picture and negative ones shrink the fitted one.
void CImageConversionOptions::SetAspectFit(CImageConversionOptions& options, const CImageTraits& source,
                                           const CImageTraits& destination, const CImageRect& grid, double zoom)
{
    const VisibleArea sourceArea = GetVisibleArea(source);
    const VisibleArea destArea = GetVisibleArea(destination);
    const CImageRect area{destArea.margins.mLeft, destArea.margins.mTop,
                          destination.GetEffectiveWidth() - destArea.margins.mRight,
                          destination.GetEffectiveHeight() - destArea.margins.mBottom};
    const double areaWidth = area.mRight - area.mLeft;
    const double areaHeight = area.mBottom - area.mTop;
    // Without a positive area on both sides there is no shape to keep, so the options stay as they
    // were. NaN sizes end here too.
    if (!(sourceArea.width > 0 && sourceArea.height > 0 && areaWidth > 0 && areaHeight > 0))
        return;
    auto ratio = [](const CImageTraits& traits) {
        // A ratio that is zero, negative or NaN counts as square pixels.
        return traits.mPixelAspectRatio > 0 ? traits.mPixelAspectRatio : 1.0;
    };
    // Shape is height over width with the pixel ratio applied: 1920 x 1080 square pixels give
    // 0.5625, a 1000 x 1000 area gives 1.
    const double sourceShape = sourceArea.height * ratio(source) / sourceArea.width;
    const double destShape = areaHeight * ratio(destination) / areaWidth;

    CImageRect fit;
    CImageRect fill;
    // A picture taller in shape than the area fits by height and fills by width, otherwise the
    // reverse. In that example fit is 1000 x 562.5 and fill about 1777.8 x 1000.
    if (sourceShape > destShape) {
        fit = Centred(area, areaWidth * destShape / sourceShape, areaHeight);
        fill = Centred(area, areaWidth, areaHeight * sourceShape / destShape);
    } else {
        fit = Centred(area, areaWidth, areaHeight * sourceShape / destShape);
        fill = Centred(area, areaWidth * destShape / sourceShape, areaHeight);
    }

    CImageRect target;
    if (zoom > 1) {
        target = ScaleAbout(fill, zoom);
    } else if (zoom < 0) {
        // A zoom of -0.25 leaves three quarters of the fitted size; -1 and below collapse it to a
        // point.
        target = ScaleAbout(fit, std::max(zoom, -1.0) + 1);
    } else {
        // NaN fails both comparisons above and lands here, where it is treated as 0.
        const double z = std::isnan(zoom) ? 0 : zoom;
        target = {(1 - z) * fit.mLeft + z * fill.mLeft, (1 - z) * fit.mTop + z * fill.mTop,
                  (1 - z) * fit.mRight + z * fill.mRight, (1 - z) * fit.mBottom + z * fill.mBottom};
    }
    // A default-constructed grid means no snapping. Snapping comes before the crop is worked out,
    // so that the crop matches the final target.
    if (!(grid == CImageRect{}))
        target = SnapRectToGrid(target, grid);

    options.mOverscanMode = kOverscanAddTo;
    // A shrunken picture is shown whole, so it needs no crop; the zero margins also clear any left
    // by an earlier call.
    if (zoom < 0) {
        options.mDestRect = target;
        options.mOverscanRect = {};
        return;
    }
    options.mDestRect = {std::max(target.mLeft, area.mLeft), std::max(target.mTop, area.mTop),
                         std::min(target.mRight, area.mRight), std::min(target.mBottom, area.mBottom)};
    // What falls outside the destination is cropped from the source, in
    // source pixels.
    const double targetWidth = target.mRight - target.mLeft;
    const double targetHeight = target.mBottom - target.mTop;
    // Converts destination pixels to source pixels. Snapping can bring the target's size to 0,
    // hence the guard against dividing by it.
    const double scaleX = targetWidth > 0 ? sourceArea.width / targetWidth : 0;
    const double scaleY = targetHeight > 0 ? sourceArea.height / targetHeight : 0;
    // Continuing the example at zoom 1: the target starts about 388.9 left of the area and the
    // scale is 1920 / 1777.8 = 1.08, so 420 source pixels go on each side and 1080 of 1920 remain.
    options.mOverscanRect = {std::max(0.0, area.mLeft - target.mLeft) * scaleX,
                             std::max(0.0, area.mTop - target.mTop) * scaleY,
                             std::max(0.0, target.mRight - area.mRight) * scaleX,
                             std::max(0.0, target.mBottom - area.mBottom) * scaleY};
}

// A side with all three values at 0 counts as unspecified and matches any adjustment, in line with
// the loose scaling comparison.
bool ColorAdjustmentMatches(const CImageConversionOptions& a, const CImageConversionOptions& b)
{
    if (!a.IsColorPartActive() || !b.IsColorPartActive())
        return true;
    return a.mBrightness == b.mBrightness && a.mContrast == b.mContrast && a.mSaturation == b.mSaturation;
}

uint32_t ColorAdjustmentHash(const CImageConversionOptions& options)
{
    // The weights keep the fields apart: the value 1 folds to 1 as brightness, 23 as contrast and
    // 41 as saturation.
    const double folded = (options.mBrightness + 23 * options.mContrast) + 41 * options.mSaturation;
    const uint64_t bits = std::bit_cast<uint64_t>(folded);
    return static_cast<uint32_t>(bits) + std::rotl(static_cast<uint32_t>(bits >> 32), 5);
}

// The three values move as a group. If other sets contrast alone, its zero brightness and
// saturation replace the existing ones too.
void OverrideColorAdjustment(CImageConversionOptions& options, const CImageConversionOptions& other)
{
    if (!other.IsColorPartActive())
        return;
    options.mBrightness = other.mBrightness;
    options.mContrast = other.mContrast;
    options.mSaturation = other.mSaturation;
}

// Also all or nothing: one non-zero value in options keeps the whole group, and its zeros are not
// filled in.
void FillColorAdjustment(CImageConversionOptions& options, const CImageConversionOptions& other)
{
    if (options.IsColorPartActive())
        return;
    options.mBrightness = other.mBrightness;
    options.mContrast = other.mContrast;
    options.mSaturation = other.mSaturation;
}

CImageRect SnapRectToGrid(const CImageRect& rect, const CImageRect& grid)
{
    // The grid's left and top are steps for the position, its width and height steps for the size.
    // Rectangle (13, 7, 50, 40) on grid (4, 2, 16, 18) has steps of 12 and 16 for its 37 x 33 and
    // becomes (12, 6, 48, 38).
    const double left = grid.mLeft > 0 ? TruncateToMultiple(rect.mLeft, grid.mLeft) : rect.mLeft;
    const double top = grid.mTop > 0 ? TruncateToMultiple(rect.mTop, grid.mTop) : rect.mTop;
    // The size is taken from the unsnapped rectangle, so moving the corner does not alter it; an
    // inverted rectangle becomes empty.
    const double width = std::max(0.0, TruncateToMultiple(rect.mRight - rect.mLeft, grid.mRight - grid.mLeft));
    const double height = std::max(0.0, TruncateToMultiple(rect.mBottom - rect.mTop, grid.mBottom - grid.mTop));
    return {left, top, left + width, top + height};
}

int32_t RotationForOrientation(int32_t orientation)
{
    static constexpr int32_t kRotations[] = {kRotationHorizontal, kRotation180,   kRotationVertical, kRotationBackslash,
                                             kRotation90CCW,      kRotationSlash, kRotation90CW};
    // Orientation 1 and values outside 2 to 8 need no turn. The table starts at 2, so orientation
    // 3 reads entry 1, kRotation180.
    if (orientation < 2 || orientation > 8)
        return kRotationUnchanged;
    return kRotations[orientation - 2];
}

int32_t ReturnZeroStub() { return 0; }

#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"

// Which field of an interlaced source a conversion drops.
enum ImageDropField : int32_t {
    kDropFieldNone = 0,
    kDropFieldEven = 1, // drops the top field, keeps rows 1, 3, 5 ...
    kDropFieldOdd = 2,  // drops the bottom field, keeps rows 0, 2, 4 ...
    kDropFieldAuto = 3,
};

enum ImageOverscanMode : int32_t {
    kOverscanUnapplied = 0,
    kOverscanOverride = 1,
    kOverscanAddTo = 2,
    kOverscanAuto = 3,
};

// Modes 1 to 15 resample: bits 0-1 the horizontal quality (1 low, 2 medium,
// 3 high), bits 2-3 the vertical one (4, 8, 12); 0 in a pair leaves that axis
// unfiltered. Modes 17 to 20 are fixed geometries the kernels do directly.
enum ImageScalingMode : int32_t {
    kScalingNone = 0,
    kResampleHorizLow = 1,
    kResampleHorizMedium = 2,
    kResampleHorizHigh = 3,
    kResampleVertLow = 4,
    kResampleLow = 5,
    kResampleVertMedium = 8,
    kResampleMedium = 10,
    kResampleVertHigh = 12,
    kResampleHigh = 15,
    kScalingAuto = 16,
    kScalingDeinterlace = 17,
    kScalingHalfWidth = 18,
    kScalingHalfHeight = 19,
    kScalingOneFourth = 20,
    // Answered when the requested geometry cannot be met; never stored.
    kScalingImpossible = 23,
};

constexpr int32_t kResampleHorizontalBits = 3;
constexpr int32_t kResampleVerticalBits = 12;

// Codes 4 to 7 exchange width and height.
enum ImageRotation : int32_t {
    kRotationUnchanged = 0,
    kRotationHorizontal = 1, // mirror left-right
    kRotationVertical = 2,   // mirror top-bottom
    kRotation180 = 3,
    kRotationBackslash = 4, // mirror on the top-left to bottom-right diagonal
    kRotationSlash = 5,     // mirror on the other diagonal
    kRotation90CW = 6,
    kRotation90CCW = 7,
};

// Approximation flags: a converter may ignore the colour adjustment, or use a
// nearby scaling mode.
constexpr uint32_t kApproxColorsOK = 2;
constexpr uint32_t kApproxScalingOK = 4;

// A converter's capability mask: bit m for scaling mode m, plus these two.
constexpr uint32_t kSupportsColorAdjustment = 1u << 21;
constexpr uint32_t kSupportsRotation = 1u << 22;

// What a conversion does besides changing the pixel format: which part of the
// source it takes, where it puts it, field dropping, scaling, colour
// adjustment and rotation, and which of these may be approximated. A plain
// value; a default one asks for nothing special.
struct CImageConversionOptions {
    // Source margins used by the overscan mode.
    CImageRect mOverscanRect;
    // Where the picture goes in the destination; empty = all of it.
    CImageRect mDestRect;
    int32_t mDropField = kDropFieldAuto;
    int32_t mOverscanMode = kOverscanAuto;
    // Outside the placed picture: 0 untouched, 2 opaque white, other values
    // opaque black. Read only by the converter, never by the operations here.
    int32_t mBorderFill = 0;
    int32_t mScalingMode = kScalingAuto;
    // Each meaningful in [-1, 1]; all 0 = no adjustment.
    double mBrightness = 0;
    double mContrast = 0;
    double mSaturation = 0;
    int32_t mRotation = kRotationUnchanged;
    uint32_t mApproximation = kApproxColorsOK | kApproxScalingOK;

    // Field dropping, overscan or a scaling request other than the automatic
    // one (or plain full size) is set.
    bool IsScalingPartActive() const;
    bool IsColorPartActive() const;

    // Applies the overscan mode to the traits' overscan.
    static void ApplyOverscan(const CImageConversionOptions& options, CImageTraits& traits, bool skipAuto);
    // Drops a field by doubling the row lengths and halving the height in the
    // geometry; true when the top field was dropped.
    static bool ApplyDropFieldToTraits(const CImageConversionOptions& options, CImageTraits& traits,
                                       const CImageTraits& destination, bool allowAuto);
    // The same on a buffer spec, whose plane pointers then move one row down
    // when the top field was dropped.
    static void ApplyDropField(const CImageConversionOptions& options, CImageBufferSpec& spec,
                               const CImageTraits& destination, bool allowAuto);
    // 0 none, 1 drop the top field, 2 the bottom one, as the destination's
    // geometry asks.
    static int32_t GetAutoDropField(const CImageTraits& source, const CImageTraits& destination);

    // The scaling mode to use (0 to 20) and where the picture goes in the
    // destination, or kScalingImpossible when the placement does not fit the
    // destination, collapses in either direction, or the stored mode is no
    // scaling mode or its destination rectangle holds NaN.
    static int32_t ResolveScaling(const CImageConversionOptions& options, const CImageTraits& source,
                                  const CImageTraits& destination, CImageRect& placement, int32_t rotation,
                                  bool allowAuto);
    // 0, or the fixed geometry (17 to 20) that fits the source into the
    // destination.
    static int32_t ResolveAutoGeometry(const CImageTraits& source, const CImageTraits& destination);

    // True when the options ask for nothing beyond a copy into rect (a
    // destination rectangle counts only when rect is given and equal).
    static bool IsNoOp(const CImageConversionOptions& options, const CImageRect* rect);
    static bool IsNoOpUnchecked(const CImageConversionOptions& options, const CImageRect& rect);
    static bool AllowsPlainCopy(const CImageConversionOptions& options, const CImageRect& sourceRect,
                                const CImageRect& destinationRect);
    // Whether a converter with this capability mask can serve the options;
    // exact (when asked) is false when it only can by approximating.
    static bool IsScalingSupportedBy(const CImageConversionOptions& options, uint32_t supportedMask, bool* exact);

    // Equal with "auto" and zero adjustments matching anything.
    static bool IsEqual(const CImageConversionOptions& a, const CImageConversionOptions& b);
    // Equal field by field where the field has an effect.
    static bool IsEquivalent(const CImageConversionOptions& a, const CImageConversionOptions& b);
    uint32_t GetHash() const;

    // Takes what other specifies.
    void Override(const CImageConversionOptions& other);
    // Takes from other only what these options leave open.
    void FillUnspecified(const CImageConversionOptions& other);

    static bool ScalingPartIsEquivalent(const CImageConversionOptions& a, const CImageConversionOptions& b);
    static bool ScalingPartMatches(const CImageConversionOptions& a, const CImageConversionOptions& b);
    static uint32_t ScalingPartHash(const CImageConversionOptions& options);
    static void OverrideScalingPart(CImageConversionOptions& options, const CImageConversionOptions& other);
    static void FillScalingPart(CImageConversionOptions& options, const CImageConversionOptions& other);

    // Places the source's visible picture centred in the destination's,
    // between fitting (zoom 0) and filling (zoom 1) it, beyond filling for a
    // larger zoom and below fitting for a negative one, snapped to the grid
    // unless the grid is all zero. An unspecified pixel aspect ratio counts as
    // 1; an empty visible area on either side changes nothing.
    static void SetAspectFit(CImageConversionOptions& options, const CImageTraits& source,
                             const CImageTraits& destination, const CImageRect& grid, double zoom);
};

bool ColorAdjustmentMatches(const CImageConversionOptions& a, const CImageConversionOptions& b);
uint32_t ColorAdjustmentHash(const CImageConversionOptions& options);
void OverrideColorAdjustment(CImageConversionOptions& options, const CImageConversionOptions& other);
void FillColorAdjustment(CImageConversionOptions& options, const CImageConversionOptions& other);

// Truncates left and top to multiples of the grid's left and top, width and
// height to multiples of the grid's width and height (each where positive),
// never below 0.
CImageRect SnapRectToGrid(const CImageRect& rect, const CImageRect& grid);
// The rotation for an orientation value of the TIFF/EXIF numbering (1 to 8).
int32_t RotationForOrientation(int32_t orientation);
int32_t ReturnZeroStub();

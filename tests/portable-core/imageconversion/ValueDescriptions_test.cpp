/*
 * Checks the exact text that the Print functions append to a CLogText and the strings that the
 * name getters return. A table pairs a callback with the text it must give, and one test runs the
 * whole table. Two further tests cover what a table of literals can't: plane addresses known only
 * at run time, and appending to a text that already has content. Small builders start from default
 * values, let a lambda change a few fields and return the result by value. Each case makes its own
 * input and its own CLogText, so the order of the cases doesn't matter.
 */
#include "portable-core/imageconversion/ValueDescriptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "portable-core/imageconversion/ImageValueNames.h"
#include "portable-core/sound/CSampleType.h"

namespace {

using Printer = std::function<void(CLogText&)>;

// Runs one printer on a fresh CLogText, so no case sees text left by another. The std::string
// return type copies the characters behind GetText before the local object is destroyed; returning
// the pointer itself would leave it dangling.
std::string Print(const Printer& print)
{
    CLogText text;
    print(text);
    return text.GetText();
}

// Packs four characters into 32 bits with the first one in the highest byte: "v264" is 0x76, 0x32,
// 0x36, 0x34 and gives 0x76323634. The text must have at least four readable characters, since no
// length is checked.
uint32_t Code(const char* text)
{
    // The step through uint8_t keeps a negative char from being sign-extended over the other
    // bytes. Widening to uint32_t before the shift keeps the move by 24 bits out of the sign bit
    // of an int.
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// Standard PAL, BT.709 primaries, transfer and matrix, full range.
const CColorSpec kBT709Full{0x01010181};

// Builds traits with a default geometry and no stored plane sizes. The decoder-overscan flag is on
// by default because traits without it print No-decoder-overscan, so cases about other fields keep
// a shorter expected text. Passing flags replaces this default and doesn't add to it.
CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t flags = kImageFlagDecoderOverscan)
{
    CImageTraits traits;
    // Just the format code is given. The component order keeps its default, for which the traits
    // text has no Order part.
    traits.mFormat = {format};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mFlags = flags;
    return traits;
}

// Takes the traits by value, so the change is made on a copy and the caller's object stays as it
// was. Returning that copy lets a case build its input inside the call to the printer.
template <typename Change>
CImageTraits Changed(CImageTraits traits, Change change)
{
    change(traits);
    return traits;
}

// Starts from a default geometry, which prints as Normal-Geometry with nothing after it, so
// whatever else a case expects comes from the fields its lambda sets.
template <typename Change>
CImageGeometry ChangedGeometry(Change change)
{
    CImageGeometry geometry;
    change(geometry);
    return geometry;
}

// Starts from default options, which ask for nothing and print as [None]: mode Auto, no rotation,
// zero adjustments and both kinds of approximation allowed. A lambda that assigns mApproximation
// replaces both permissions at once.
template <typename Change>
CImageConversionOptions ChangedOptions(Change change)
{
    CImageConversionOptions options;
    change(options);
    return options;
}

// One row of the table. The lambda held in describe runs when the test calls it, not while the
// table is initialised, so a printer that fails does so inside a running test. The name takes no
// part in the comparison and only labels a mismatch.
struct DescriptionCase {
    const char* name;
    std::function<std::string()> describe;
    const char* expected;
};

// A shorter spelling of Print for the table. The lambda handed in is converted to a Printer at
// this call.
std::string Text(const Printer& print) { return Print(print); }

// Expected texts are exact, leading blanks and commas included. Standalone forms are in brackets,
// while nested colour and geometry forms begin with a blank so that they can follow other words.
// The functions that print changes start each entry with a comma and a blank, and give an empty
// text for equal input. The name getters near the end are also given codes outside their tables,
// such as 21 and -1 for pixel formats, which must yield a fallback string.
const DescriptionCase kCases[] = {
    // Rectangles.
    {"empty rectangle", [] { return Text([](CLogText& t) { PrintImageRect(t, {}); }); }, "[Empty]"},
    {"one collapsed side is not empty", [] { return Text([](CLogText& t) {
                                                 // Left and right differ here while top equals
                                                 // bottom. The [Empty] form needs both pairs to be
                                                 // equal, so a rectangle without height still prints
                                                 // its four sides.
                                                 PrintImageRect(t, {0, 0, 10, 0});
                                             }); },
     "[L:0.000 T:0.000 R:10.000 B:0.000]"},
    {"rectangle", [] { return Text([](CLogText& t) {
                           // The braces fill the sides in the order left, top, right, bottom. Each
                           // is printed with three decimals, so 100.25 becomes 100.250.
                           PrintImageRect(t, {1.5, 2, 100.25, 50});
                       }); },
     "[L:1.500 T:2.000 R:100.250 B:50.000]"},

    // Colour specifications.
    {"any spec standalone",
     [] { return Text([](CLogText& t) { PrintColorSpec(t, CColorSpec(CColorSpec::kColorSpecAny), true); }); },
     "[AnyColorSpec]"},
    {"any spec nested",
     [] { return Text([](CLogText& t) { PrintColorSpec(t, CColorSpec(CColorSpec::kColorSpecAny), false); }); },
     " <AnyColorSpec>"},
    {"default spec standalone", [] { return Text([](CLogText& t) { PrintColorSpec(t, CColorSpec(), true); }); },
     "[DefaultColorSpec]"},
    {"default spec nested", [] { return Text([](CLogText& t) { PrintColorSpec(t, CColorSpec(), false); }); }, ""},
    {"BT.709 full range standalone", [] { return Text([](CLogText& t) { PrintColorSpec(t, kBT709Full, true); }); },
     "[Format:PAL Primaries:BT.709 Transfer:BT.709 Matrix:BT.709 Full-Range]"},
    {"BT.709 full range nested", [] { return Text([](CLogText& t) { PrintColorSpec(t, kBT709Full, false); }); },
     " Format:PAL Primaries:BT.709 Transfer:BT.709 Matrix:BT.709 Full-Range"},
    {"reserved and any codes",
     [] { return Text([](CLogText& t) { PrintColorSpec(t, CColorSpec(0x09FFC809), true); }); },
     "[Format:<Reserved> Primaries:<Reserved> Transfer:<Any> Matrix:BT.2020-2 (non-const luminance)]"},
    {"any with the range bit is not the any spec",
     [] { return Text([](CLogText& t) { PrintColorSpec(t, CColorSpec(0xFFFFFFFF), true); }); },
     "[Format:<Any> Primaries:<Any> Transfer:<Any> Matrix:<Any> Full-Range]"},
    {"no colour change", [] { return Text([](CLogText& t) { PrintColorSpecChange(t, kBT709Full, kBT709Full); }); }, ""},
    {"colour change", [] { return Text([](CLogText& t) { PrintColorSpecChange(t, CColorSpec(), kBT709Full); }); },
     ", ColorSpec: [DefaultColorSpec] -> [Format:PAL Primaries:BT.709 Transfer:BT.709 Matrix:BT.709 Full-Range]"},

    // Geometry.
    {"default geometry nested", [] { return Text([](CLogText& t) { PrintImageGeometry(t, {}, false); }); },
     " Normal-Geometry"},
    {"default geometry standalone", [] { return Text([](CLogText& t) { PrintImageGeometry(t, {}, true); }); },
     "[Normal-Geometry]"},
    {"geometry with everything",
     [] {
         return Text([](CLogText& t) {
             PrintImageGeometry(t, ChangedGeometry([](CImageGeometry& g) {
                                    g.mVerticallyFlipped = 1;
                                    // Within a geometry the margins are listed as left, right,
                                    // top, bottom with two decimals. Sides given as 1, 2, 3, 4
                                    // therefore come out as 1.00,3.00,2.00,4.00, with the middle
                                    // two exchanged.
                                    g.mOverscan = {1, 2, 3, 4};
                                    // The forced height stays zero, which means not forced, so the
                                    // width gets a label of its own and no height is shown.
                                    g.mForcedAllocWidth = 640;
                                    // The value 0x01010181 holds, from the top byte down, matrix
                                    // 1, transfer 1, primaries 1 and a last byte of 0x81. The high
                                    // bit of that byte is Full-Range and its low seven bits are
                                    // the format, 1 for PAL. Seven bits are also why the format's
                                    // <Any> code is 127 while the other three use 255.
                                    g.mColorSpec = kBT709Full;
                                }),
                                true);
         });
     },
     "[Normal-Geometry Vertically-Flipped Overscan:1.00,3.00,2.00,4.00 ForcedAllocWidth:640 Format:PAL "
     "Primaries:BT.709 Transfer:BT.709 Matrix:BT.709 Full-Range]"},
    {"one fourth with both forced sizes",
     [] {
         return Text([](CLogText& t) {
             PrintImageGeometry(t, ChangedGeometry([](CImageGeometry& g) {
                                    g.mGeometryMode = kOneFourth;
                                    g.mForcedAllocWidth = 640;
                                    // With both forced sizes non-zero the two labels merge into a
                                    // single ForcedAllocSize entry, width first.
                                    g.mForcedAllocHeight = 480;
                                }),
                                true);
         });
     },
     "[One-Fourth ForcedAllocSize:640x480]"},
    {"unknown mode with a forced height",
     [] {
         return Text([](CLogText& t) {
             PrintImageGeometry(t, ChangedGeometry([](CImageGeometry& g) {
                                    // The named modes end at 7, so 9 takes the fallback name. The
                                    // remaining parts are still printed after it.
                                    g.mGeometryMode = 9;
                                    g.mForcedAllocHeight = 480;
                                    // Nested, the any spec is printed in angle brackets after a
                                    // blank. A default spec in the same place prints nothing,
                                    // which is why most geometry texts here show no colours.
                                    g.mColorSpec = CColorSpec(CColorSpec::kColorSpecAny);
                                }),
                                false);
         });
     },
     " <Unknown> ForcedAllocHeight:480 <AnyColorSpec>"},
    {"no geometry change", [] { return Text([](CLogText& t) { PrintImageGeometryChanges(t, {}, {}); }); }, ""},
    {"geometry changes",
     [] {
         return Text([](CLogText& t) {
             // The forced height is 480 on both sides and just the width differs, yet the entry
             // shows the full pair, 0x480 -> 640x480. The labels for a single dimension are used
             // in the cases where the other one is zero before and after.
             const CImageGeometry before = ChangedGeometry([](CImageGeometry& g) { g.mForcedAllocHeight = 480; });
             const CImageGeometry after = ChangedGeometry([](CImageGeometry& g) {
                 // As a change, the overscan is printed like a rectangle, in the order left, top,
                 // right, bottom and with three decimals. The list that PrintImageGeometry writes
                 // has another order and two decimals. The default margins on the other side are
                 // all equal and read as [Empty].
                 g.mOverscan = {2, 8, 4, 16};
                 g.mForcedAllocWidth = 640;
                 g.mForcedAllocHeight = 480;
                 g.mColorSpec = kBT709Full;
             });
             PrintImageGeometryChanges(t, before, after);
         });
     },
     ", Overscan: [Empty] -> [L:2.000 T:8.000 R:4.000 B:16.000], ForcedAlloc: 0x480 -> 640x480, ColorSpec: "
     "[DefaultColorSpec] -> [Format:PAL Primaries:BT.709 Transfer:BT.709 Matrix:BT.709 Full-Range]"},
    {"forced width change",
     [] {
         return Text([](CLogText& t) {
             // Neither side forces a height, so the width is reported alone. An unforced size
             // appears as the number 0 and is not left out, since a change needs both its old and
             // its new value.
             PrintImageGeometryChanges(t, {}, ChangedGeometry([](CImageGeometry& g) { g.mForcedAllocWidth = 640; }));
         });
     },
     ", ForcedAllocWidth: 0 -> 640"},
    {"forced height change",
     [] {
         return Text([](CLogText& t) {
             // The change runs the other way: the forced height is dropped, and the new value is
             // printed as 0. Removing a forced size is thus reported just like setting one.
             PrintImageGeometryChanges(t, ChangedGeometry([](CImageGeometry& g) { g.mForcedAllocHeight = 480; }), {});
         });
     },
     ", ForcedAllocHeight: 480 -> 0"},

    // Deinterlace modes.
    {"deinterlace modes standalone",
     [] {
         return Text([](CLogText& t) {
             // The constructor takes the SD mode first and the HD mode second, but the text puts
             // HD first. Exchanging the arguments would give DeintHD:adaptive DeintSD:weave, so
             // two different modes are used to tell them apart.
             PrintDeinterlaceMode(t, CDeinterlaceMode(CDeinterlaceMode::kAdaptive, CDeinterlaceMode::kWeave), true);
         });
     },
     "[DeintHD:weave DeintSD:adaptive]"},
    {"deinterlace modes nested, one unknown",
     [] {
         return Text([](CLogText& t) {
             CDeinterlaceMode modes;
             // The named modes run from 1 to 5, so the cast makes a value that no name covers. The
             // SD mode keeps its default, nowhere.
             modes.mHDMode = static_cast<CDeinterlaceMode::Mode>(9);
             // The nested form has no brackets and, unlike nested colours and geometry, no leading
             // blank. A caller that puts it after other words must add the separator itself.
             PrintDeinterlaceMode(t, modes, false);
         });
     },
     "DeintHD:<unknown> DeintSD:nowhere"},

    // Traits.
    {"semi-planar traits",
     [] { return Text([](CLogText& t) { PrintImageTraits(t, MakeTraits(k420SemiPlanarUV, 1920, 1080)); }); },
     "[YUV 4:2:0 Semi-planar UV 1920x1080 Normal-Geometry]"},
    {"semi-planar traits with an order",
     [] {
         return Text([](CLogText& t) {
             // Each hex digit of the order is one position, so 0x0213 is printed as 0-2-1-3. The
             // entry stands between the format name and the size.
             PrintImageTraits(t, Changed(MakeTraits(k420SemiPlanarUV, 1920, 1080),
                                         [](CImageTraits& x) { x.mFormat.mComponentOrder = 0x0213; }));
         });
     },
     "[YUV 4:2:0 Semi-planar UV Order:0-2-1-3 1920x1080 Normal-Geometry]"},
    {"traits with everything",
     [] {
         return Text([](CLogText& t) {
             // These flags replace the helper's default, so No-decoder-overscan shows up in the
             // text. The 0xFF00 placed in the alpha bits is printed as 255, which is 0xFF00
             // divided by 256.
             PrintImageTraits(t, Changed(MakeTraits(kBGRA, 1280, 720, kImageFlagAlignTo64 | kImageFlagSlowMemory |
                                                                           (0xFF00u << kImageFlagAlphaShift)),
                                         [](CImageTraits& x) {
                                             x.mPixelAspectRatio = 1.5;
                                             // Plane 0 stands for the whole image in the text.
                                             // Both of its dimensions are stored, so they are
                                             // printed together as AllocSize:1296x722.
                                             x.mPlaneAllocWidth[0] = 1296;
                                             x.mPlaneAllocHeight[0] = 722;
                                             // One mode that isn't the default is enough to print
                                             // both, so the untouched HD mode appears as nowhere.
                                             // When both are at their default the traits text has
                                             // no deinterlace part.
                                             x.mDeinterlace.mSDMode = CDeinterlaceMode::kAdaptive;
                                             x.mGeometry.mColorSpec = kBT709Full;
                                         }));
         });
     },
     "[BGRA Interleaved 1280x720 PixelAspectRatio:1.500 AllocSize:1296x722 Align-to-64 Slow-memory Alpha:255 "
     "No-decoder-overscan DeintHD:nowhere DeintSD:adaptive Normal-Geometry Format:PAL Primaries:BT.709 "
     "Transfer:BT.709 Matrix:BT.709 Full-Range]"},
    {"traits without size, bad order",
     [] {
         return Text([](CLogText& t) {
             // With width and height both zero the size is left out entirely. Flags of 0 bring in
             // No-decoder-overscan, and this format constant has no entry in the name table, so it
             // reads as <Unknown>.
             PrintImageTraits(t, Changed(MakeTraits(k420SemiPlanarUV16, 0, 0, 0), [](CImageTraits& x) {
                                  // The digits must be a permutation of 0 to 3. 0x0113 has 1 twice
                                  // and lacks 2, so the order is printed as <invalid> and not
                                  // dropped.
                                  x.mFormat.mComponentOrder = 0x0113;
                                  // The row length stays zero, so the height alone is printed
                                  // under its own label, AllocHeight.
                                  x.mPlaneAllocHeight[0] = 100;
                              }));
         });
     },
     "[<Unknown> Order:<invalid> AllocHeight:100 No-decoder-overscan Normal-Geometry]"},
    {"traits with a stored row length and a height only",
     [] {
         return Text([](CLogText& t) {
             // One non-zero dimension is enough for the size to appear, here as 0x480, where the
             // leading 0 is the width and not a hex prefix. The invalid format has a name of its
             // own, distinct from the <Unknown> given to codes without an entry.
             PrintImageTraits(t, Changed(MakeTraits(kInvalidFormat, 0, 480),
                                         [](CImageTraits& x) { x.mPlaneAllocWidth[0] = 512; }));
         });
     },
     "[<InvalidFormat> 0x480 AllocWidth:512 Normal-Geometry]"},
    {"no traits change",
     [] {
         // Two separately built but equal objects show that values are compared and not addresses.
         // The text is then empty, without brackets, so a caller can append it unconditionally.
         return Text(
             [](CLogText& t) { PrintImageTraitsChanges(t, MakeTraits(kBGRA, 64, 64), MakeTraits(kBGRA, 64, 64)); });
     },
     ""},
    {"traits changes",
     [] {
         return Text([](CLogText& t) {
             // No plane size is stored on this side, so the Alloc entry derives one: a row of
             // 1920, counted in pixels and not in the four bytes each takes, and 1080 + 2 = 1082
             // rows.
             const CImageTraits before = MakeTraits(kBGRA, 1920, 1080);
             const CImageTraits after = Changed(MakeTraits(k420Planar, 1280, 720), [](CImageTraits& x) {
                 // The 4.0 keeps the division in floating point, because 4 / 3 would be the
                 // integer 1. The ratio prints as 1.333, and the unset one on the other side as
                 // 0.000.
                 x.mPixelAspectRatio = 4.0 / 3;
                 x.mPlaneAllocWidth[0] = 2048;
                 x.mPlaneAllocHeight[0] = 1090;
                 // The changed geometry mode adds no entry to the expected text, while the forced
                 // width in the same geometry does.
                 x.mGeometry.mGeometryMode = kHalfHeight;
                 // A forced width takes precedence over the stored row length, so Alloc shows 4096
                 // and not 2048. No height is forced, so the stored 1090 rows stand. The forced
                 // width is then reported once more under its own label.
                 x.mGeometry.mForcedAllocWidth = 4096;
             });
             PrintImageTraitsChanges(t, before, after);
         });
     },
     ", Format: BGRA Interleaved -> YUV 4:2:0 Planar, Size: 1920x1080 -> 1280x720, PAR: 0.000 -> 1.333, Alloc: "
     "1920x1082 -> 4096x1090, ForcedAllocWidth: 0 -> 4096"},
    {"order change prints the format names only",
     [] {
         return Text([](CLogText& t) {
             // The component order takes part in the comparison but not in the text, so both sides
             // of the entry read the same. An entry of this kind still tells that the formats are
             // not equal.
             PrintImageTraitsChanges(t, MakeTraits(k420Planar, 64, 64),
                                     Changed(MakeTraits(k420Planar, 64, 64),
                                             [](CImageTraits& x) { x.mFormat.mComponentOrder = 0x0213; }));
         });
     },
     ", Format: YUV 4:2:0 Planar -> YUV 4:2:0 Planar"},
    {"row length change",
     [] {
         return Text([](CLogText& t) {
             // Both sides store a row length, so 64 and 80 come straight from the fields. The row
             // counts are derived alike from the same height, and equal counts keep the entry down
             // to AllocWidth.
             PrintImageTraitsChanges(
                 t, Changed(MakeTraits(kBGRA, 64, 64), [](CImageTraits& x) { x.mPlaneAllocWidth[0] = 64; }),
                 Changed(MakeTraits(kBGRA, 64, 64), [](CImageTraits& x) { x.mPlaneAllocWidth[0] = 80; }));
         });
     },
     ", AllocWidth: 64 -> 80"},
    {"row count change",
     [] {
         return Text([](CLogText& t) {
             // The first side stores no row count, so one is derived as 64 + 2 = 66 and compared
             // with the stored 100. The row lengths are derived from the same width and agree, so
             // they are not mentioned.
             PrintImageTraitsChanges(
                 t, MakeTraits(kBGRA, 64, 64),
                 Changed(MakeTraits(kBGRA, 64, 64), [](CImageTraits& x) { x.mPlaneAllocHeight[0] = 100; }));
         });
     },
     ", AllocHeight: 66 -> 100"},
    {"buffer spec without planes",
     [] {
         return Text([](CLogText& t) {
             CImageBufferSpec spec;
             // Assigning through the base reference copies the traits and leaves the plane
             // pointers at their initial null. Planar 4:2:0 lists three planes. The text (nil) is
             // how glibc prints a null pointer with %p, so this case depends on that library's
             // spelling.
             static_cast<CImageTraits&>(spec) = MakeTraits(k420Planar, 16, 16, 0);
             PrintImageBufferSpec(t, spec);
         });
     },
     "[0:(nil) 1:(nil) 2:(nil) [YUV 4:2:0 Planar 16x16 No-decoder-overscan Normal-Geometry]]"},

    // Conversion options.
    {"default scaling options", [] { return Text([](CLogText& t) { PrintScalingOptions(t, {}); }); }, "[Mode:Auto]"},
    {"auto ignores its rectangle",
     [] {
         return Text([](CLogText& t) {
             // Under mode Auto the destination rectangle is left out of the text even when, as
             // here, it isn't empty.
             PrintScalingOptions(t, ChangedOptions([](CImageConversionOptions& o) { o.mDestRect = {0, 0, 8, 8}; }));
         });
     },
     "[Mode:Auto]"},
    {"scaling into a rectangle",
     [] {
         return Text([](CLogText& t) {
             PrintScalingOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                     o.mScalingMode = kResampleLow;
                                     // The last two numbers are the right and bottom edges, not a
                                     // width and a height, so this rectangle is 740 - 100 = 640
                                     // wide and 410 - 50 = 360 high.
                                     o.mDestRect = {100, 50, 740, 410};
                                 }));
         });
     },
     "[Mode:ResampleLow DestRect:[L:100.000 T:50.000 R:740.000 B:410.000]]"},
    {"field dropping and overscan",
     [] {
         return Text([](CLogText& t) {
             PrintScalingOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                     // The scaling mode is left at Auto, and it is printed all the
                                     // same. Dropped field and overscan are optional parts that
                                     // are missing from the text of default options, so each needs
                                     // a value set here.
                                     o.mDropField = kDropFieldEven;
                                     o.mOverscanMode = kOverscanAddTo;
                                     // Here the margins use the rectangle format with three
                                     // decimals. With 8 against 16 and 4 against 12 the opposite
                                     // sides differ, which keeps the text from collapsing to
                                     // [Empty].
                                     o.mOverscanRect = {8, 4, 16, 12};
                                 }));
         });
     },
     "[Mode:Auto DropField:Even Overscan:Add-to OverscanRect:[L:8.000 T:4.000 R:16.000 B:12.000]]"},
    // Margins are a rectangle too: equal ones read as empty.
    {"symmetric overscan margins",
     [] {
         return Text([](CLogText& t) {
             PrintScalingOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                     o.mOverscanMode = kOverscanOverride;
                                     o.mOverscanRect = {8, 4, 8, 4};
                                 }));
         });
     },
     "[Mode:Auto Overscan:Override OverscanRect:[Empty]]"},
    {"unknown scaling codes",
     [] {
         return Text([](CLogText& t) {
             PrintScalingOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                     // Scaling names end at 20, and drop-field and overscan names
                                     // at 3. The codes 30, 7 and 9 thus lie outside their tables,
                                     // and each label is kept with <Invalid> as its value.
                                     o.mScalingMode = 30;
                                     o.mDropField = 7;
                                     // An unknown overscan code still brings its rectangle along,
                                     // even though that is empty. The destination rectangle
                                     // behaves differently: when empty it is left out, although
                                     // the mode here isn't Auto.
                                     o.mOverscanMode = 9;
                                 }));
         });
     },
     "[Mode:<Invalid> DropField:<Invalid> Overscan:<Invalid> OverscanRect:[Empty]]"},
    {"no colour adjustment", [] { return Text([](CLogText& t) { PrintColorAdjustment(t, {}); }); }, "[None]"},
    {"colour adjustment",
     [] {
         return Text([](CLogText& t) {
             // Values are printed as they are, sign included, with no percent scaling. If just one
             // of the three is non-zero the other two appear as 0.000, and [None] stands for three
             // zeros.
             PrintColorAdjustment(t, ChangedOptions([](CImageConversionOptions& o) {
                                      o.mBrightness = 0.25;
                                      o.mContrast = -0.5;
                                      o.mSaturation = 1;
                                  }));
         });
     },
     "[Brightness:0.250 Contrast:-0.500 Saturation:1.000]"},
    {"options asking for nothing", [] { return Text([](CLogText& t) { PrintImageConversionOptions(t, {}); }); },
     "[None]"},
    {"full size without a rectangle is nothing",
     [] {
         return Text([](CLogText& t) {
             // kScalingNone is not the default mode, yet no Scaling section appears without a
             // rectangle. A check that the mode differs from Auto would therefore not be enough to
             // decide whether scaling was asked for.
             PrintImageConversionOptions(
                 t, ChangedOptions([](CImageConversionOptions& o) { o.mScalingMode = kScalingNone; }));
         });
     },
     "[None]"},
    {"rotation only",
     [] {
         return Text([](CLogText& t) {
             // Each approximation flag belongs to one section and is printed only along with it. A
             // rotation has no such flag, so neither ApproxScalingOK nor ApproxColorsOK follows.
             PrintImageConversionOptions(
                 t, ChangedOptions([](CImageConversionOptions& o) { o.mRotation = kRotation90CW; }));
         });
     },
     "[Rotation:90CW]"},
    {"unknown rotation",
     [] {
         return Text([](CLogText& t) {
             // The named rotations end at 7. An unknown code still counts as a request, so it is
             // shown as <Invalid> and the text doesn't fall back to [None].
             PrintImageConversionOptions(t, ChangedOptions([](CImageConversionOptions& o) { o.mRotation = 12; }));
         });
     },
     "[Rotation:<Invalid>]"},
    {"scaling only",
     [] {
         return Text([](CLogText& t) {
             // The approximation setting keeps its default, which permits approximate scaling,
             // hence true. Colours were not asked for, so their flag is missing although it is set
             // as well. The nested scaling text leaves out the empty destination rectangle.
             PrintImageConversionOptions(
                 t, ChangedOptions([](CImageConversionOptions& o) { o.mScalingMode = kResampleLow; }));
         });
     },
     "[Scaling:[Mode:ResampleLow] ApproxScalingOK:true]"},
    {"colours only, exact",
     [] {
         return Text([](CLogText& t) {
             PrintImageConversionOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                             o.mBrightness = 0.1;
                                             // The assignment replaces the default that allowed
                                             // both, so the colour permission is gone and
                                             // ApproxColorsOK reads false. The scaling permission
                                             // remains but is not printed, because there is no
                                             // Scaling section.
                                             o.mApproximation = kApproxScalingOK;
                                         }));
         });
     },
     "[Colors:[Brightness:0.100 Contrast:0.000 Saturation:0.000] ApproxColorsOK:false]"},
    {"colours and rotation",
     [] {
         return Text([](CLogText& t) {
             PrintImageConversionOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                             o.mSaturation = -1;
                                             // The parts have a fixed order that doesn't depend on
                                             // which fields are set: scaling, colours, rotation,
                                             // then the approximation flags. The rotation
                                             // therefore stands between the Colors section and its
                                             // flag.
                                             o.mRotation = kRotationSlash;
                                         }));
         });
     },
     "[Colors:[Brightness:0.000 Contrast:0.000 Saturation:-1.000] Rotation:Slash ApproxColorsOK:true]"},
    {"everything",
     [] {
         return Text([](CLogText& t) {
             PrintImageConversionOptions(t, ChangedOptions([](CImageConversionOptions& o) {
                                             o.mScalingMode = kScalingHalfWidth;
                                             o.mContrast = 0.2;
                                             o.mRotation = kRotation180;
                                             // With both sections present the two flags get
                                             // different values, so mixing up the two permission
                                             // bits would show as exchanged true and false.
                                             o.mApproximation = kApproxColorsOK;
                                         }));
         });
     },
     "[Scaling:[Mode:Half-width] Colors:[Brightness:0.000 Contrast:0.200 Saturation:0.000] Rotation:180 "
     "ApproxScalingOK:false ApproxColorsOK:true]"},

    // Sound, compressed formats, frame rates.
    {"sound traits",
     [] { return Text([](CLogText& t) { PrintSoundTraits(t, CSoundTraits(kSampleTypeFloat, 2, 48000)); }); },
     "[SampleType:32 bit FP Channels:2 SampleRate:48000]"},
    {"sound traits of an unknown type",
     [] { return Text([](CLogText& t) { PrintSoundTraits(t, CSoundTraits(99, 0, 0)); }); },
     "[SampleType:unknown Channels:0 SampleRate:0]"},
    {"compressed format with both rates",
     [] {
         // Code returns an unsigned value while this call passes the format as a signed one, hence
         // the cast; "v264" begins with 0x76, so the result stays positive. A negative bit rate is
         // left out, as -1 and -5 are in the following cases, whereas 0 is a value and prints as
         // Bitrate:0. Format 0 reads as None, which is different from the <Unknown> given to a
         // code without a name.
         return Text(
             [](CLogText& t) { PrintCompressedFormat(t, static_cast<int32_t>(Code("v264")), 5000000, 8000000); });
     },
     "[Format:H.264 Bitrate:5000000 MaxBitrate:8000000]"},
    {"compressed format with a maximum only",
     [] { return Text([](CLogText& t) { PrintCompressedFormat(t, static_cast<int32_t>(Code("aAAC")), -1, 128000); }); },
     "[Format:AAC MaxBitrate:128000]"},
    {"unknown compressed format",
     [] { return Text([](CLogText& t) { PrintCompressedFormat(t, 0x12345678, -1, -1); }); }, "[Format:<Unknown>]"},
    {"no compressed format, zero rate", [] { return Text([](CLogText& t) { PrintCompressedFormat(t, 0, 0, -5); }); },
     "[Format:None Bitrate:0]"},
    {"whole frame rate", [] { return Text([](CLogText& t) { PrintFrameRate(t, 25, 1, 25.0); }); }, "25fps"},
    {"rate exact in hundredths", [] { return Text([](CLogText& t) { PrintFrameRate(t, 2997, 100, 29.97); }); },
     "29.97fps"},
    {"NTSC rate", [] { return Text([](CLogText& t) { PrintFrameRate(t, 30000, 1001, 30000.0 / 1001); }); },
     "29.97(30000/1001)fps"},
    {"film NTSC rate", [] { return Text([](CLogText& t) { PrintFrameRate(t, 24000, 1001, 24000.0 / 1001); }); },
     "23.98(24000/1001)fps"},
    {"59.94", [] { return Text([](CLogText& t) { PrintFrameRate(t, 5994, 100, 59.94); }); }, "59.94fps"},
    {"no rate", [] { return Text([](CLogText& t) { PrintFrameRate(t, 0, 0, 0); }); }, "0fps"},
    {"negative rate", [] { return Text([](CLogText& t) { PrintFrameRate(t, -25, 2, -12.5); }); }, "-12.50fps"},
    {"rate beyond 32 bits keeps its digits", [] { return Text([](CLogText& t) { PrintFrameRate(t, 0, 1, 1e12); }); },
     "1000000000000fps"},
    {"NaN rate",
     [] { return Text([](CLogText& t) { PrintFrameRate(t, 0, 0, std::numeric_limits<double>::quiet_NaN()); }); },
     "nan(0/0)fps"},

    // Name tables.
    {"GetPixelFormatName(0)", [] { return std::string(GetPixelFormatName(0)); }, "<AnyFormat>"},
    {"GetPixelFormatName(1)", [] { return std::string(GetPixelFormatName(1)); }, "YUV 4:2:0 Planar"},
    {"GetPixelFormatName(2)", [] { return std::string(GetPixelFormatName(2)); }, "YUV 4:2:2 Planar"},
    {"GetPixelFormatName(3)", [] { return std::string(GetPixelFormatName(3)); }, "YUV 4:4:4 Planar"},
    {"GetPixelFormatName(4)", [] { return std::string(GetPixelFormatName(4)); }, "UYVY Interleaved"},
    {"GetPixelFormatName(5)", [] { return std::string(GetPixelFormatName(5)); }, "RGB24 Interleaved"},
    {"GetPixelFormatName(6)", [] { return std::string(GetPixelFormatName(6)); }, "ARGB Interleaved"},
    {"GetPixelFormatName(7)", [] { return std::string(GetPixelFormatName(7)); }, "BGRA Interleaved"},
    {"GetPixelFormatName(8)", [] { return std::string(GetPixelFormatName(8)); }, "RGBA Interleaved"},
    {"GetPixelFormatName(9)", [] { return std::string(GetPixelFormatName(9)); }, "RGB 5-6-5 Interleaved"},
    {"GetPixelFormatName(10)", [] { return std::string(GetPixelFormatName(10)); }, "YUV 4:4:4 Interleaved"},
    {"GetPixelFormatName(11)", [] { return std::string(GetPixelFormatName(11)); }, "RGB24 Planar"},
    {"GetPixelFormatName(12)", [] { return std::string(GetPixelFormatName(12)); }, "YUV 4:2:0 Semi-planar UV"},
    {"GetPixelFormatName(13)", [] { return std::string(GetPixelFormatName(13)); }, "YUV 4:2:0 Semi-planar VU"},
    {"GetPixelFormatName(14)", [] { return std::string(GetPixelFormatName(14)); },
     "YUV 4:2:0 Semi-planar UV, Tiled 64x32, Swizzled"},
    {"GetPixelFormatName(15)", [] { return std::string(GetPixelFormatName(15)); },
     "YUV 4:2:0 Semi-planar UV, Tiled 64x16"},
    {"GetPixelFormatName(16)", [] { return std::string(GetPixelFormatName(16)); }, "YUYV Interleaved"},
    {"GetPixelFormatName(17)", [] { return std::string(GetPixelFormatName(17)); }, "<Unknown>"},
    {"GetPixelFormatName(18)", [] { return std::string(GetPixelFormatName(18)); }, "<Unknown>"},
    {"GetPixelFormatName(19)", [] { return std::string(GetPixelFormatName(19)); }, "<Unknown>"},
    {"GetPixelFormatName(20)", [] { return std::string(GetPixelFormatName(20)); }, "<InvalidFormat>"},
    {"GetPixelFormatName(21)", [] { return std::string(GetPixelFormatName(21)); }, "<Unknown>"},
    {"GetPixelFormatName(-1)", [] { return std::string(GetPixelFormatName(-1)); }, "<Unknown>"},
    {"GetGeometryModeName(0)", [] { return std::string(GetGeometryModeName(0)); }, "Normal-Geometry"},
    {"GetGeometryModeName(1)", [] { return std::string(GetGeometryModeName(1)); }, "Drop-Top-Field"},
    {"GetGeometryModeName(2)", [] { return std::string(GetGeometryModeName(2)); }, "Drop-Bottom-Field"},
    {"GetGeometryModeName(3)", [] { return std::string(GetGeometryModeName(3)); }, "Half-Height"},
    {"GetGeometryModeName(4)", [] { return std::string(GetGeometryModeName(4)); }, "Half-Width"},
    {"GetGeometryModeName(5)", [] { return std::string(GetGeometryModeName(5)); }, "Half-Width-Drop-Top-Field"},
    {"GetGeometryModeName(6)", [] { return std::string(GetGeometryModeName(6)); }, "Half-Width-Drop-Bottom-Field"},
    {"GetGeometryModeName(7)", [] { return std::string(GetGeometryModeName(7)); }, "One-Fourth"},
    {"GetGeometryModeName(8)", [] { return std::string(GetGeometryModeName(8)); }, "<Unknown>"},
    {"GetGeometryModeName(255)", [] { return std::string(GetGeometryModeName(255)); }, "<Unknown>"},
    {"GetVideoStandardName(0)", [] { return std::string(GetVideoStandardName(0)); }, "Component"},
    {"GetVideoStandardName(1)", [] { return std::string(GetVideoStandardName(1)); }, "PAL"},
    {"GetVideoStandardName(2)", [] { return std::string(GetVideoStandardName(2)); }, "NTSC"},
    {"GetVideoStandardName(3)", [] { return std::string(GetVideoStandardName(3)); }, "SECAM"},
    {"GetVideoStandardName(4)", [] { return std::string(GetVideoStandardName(4)); }, "MAC"},
    {"GetVideoStandardName(5)", [] { return std::string(GetVideoStandardName(5)); }, "Unspec"},
    {"GetVideoStandardName(6)", [] { return std::string(GetVideoStandardName(6)); }, "Reserved1"},
    {"GetVideoStandardName(7)", [] { return std::string(GetVideoStandardName(7)); }, "Reserved2"},
    {"GetVideoStandardName(127)", [] { return std::string(GetVideoStandardName(127)); }, "<Any>"},
    {"GetVideoStandardName(8)", [] { return std::string(GetVideoStandardName(8)); }, "<Reserved>"},
    {"GetVideoStandardName(126)", [] { return std::string(GetVideoStandardName(126)); }, "<Reserved>"},
    {"GetColorPrimariesName(0)", [] { return std::string(GetColorPrimariesName(0)); }, "Reserved0"},
    {"GetColorPrimariesName(1)", [] { return std::string(GetColorPrimariesName(1)); }, "BT.709"},
    {"GetColorPrimariesName(2)", [] { return std::string(GetColorPrimariesName(2)); }, "Unspec"},
    {"GetColorPrimariesName(3)", [] { return std::string(GetColorPrimariesName(3)); }, "Reserved3"},
    {"GetColorPrimariesName(4)", [] { return std::string(GetColorPrimariesName(4)); }, "BT.470-2 Sys.M"},
    {"GetColorPrimariesName(5)", [] { return std::string(GetColorPrimariesName(5)); }, "BT.470-2 Sys.B/G"},
    {"GetColorPrimariesName(6)", [] { return std::string(GetColorPrimariesName(6)); }, "SMPTE 170M"},
    {"GetColorPrimariesName(7)", [] { return std::string(GetColorPrimariesName(7)); }, "SMPTE 240M"},
    {"GetColorPrimariesName(8)", [] { return std::string(GetColorPrimariesName(8)); }, "Generic Film"},
    {"GetColorPrimariesName(9)", [] { return std::string(GetColorPrimariesName(9)); }, "BT.2020-2"},
    {"GetColorPrimariesName(255)", [] { return std::string(GetColorPrimariesName(255)); }, "<Any>"},
    {"GetColorPrimariesName(10)", [] { return std::string(GetColorPrimariesName(10)); }, "<Reserved>"},
    {"GetTransferName(0)", [] { return std::string(GetTransferName(0)); }, "Reserved0"},
    {"GetTransferName(1)", [] { return std::string(GetTransferName(1)); }, "BT.709"},
    {"GetTransferName(2)", [] { return std::string(GetTransferName(2)); }, "Unspec"},
    {"GetTransferName(3)", [] { return std::string(GetTransferName(3)); }, "Reserved3"},
    {"GetTransferName(4)", [] { return std::string(GetTransferName(4)); }, "BT.470-2 Sys.M"},
    {"GetTransferName(5)", [] { return std::string(GetTransferName(5)); }, "BT.470-2 Sys.B/G"},
    {"GetTransferName(6)", [] { return std::string(GetTransferName(6)); }, "SMPTE 170M"},
    {"GetTransferName(7)", [] { return std::string(GetTransferName(7)); }, "SMPTE 240M"},
    {"GetTransferName(8)", [] { return std::string(GetTransferName(8)); }, "Linear"},
    {"GetTransferName(9)", [] { return std::string(GetTransferName(9)); }, "Log-100"},
    {"GetTransferName(10)", [] { return std::string(GetTransferName(10)); }, "Log-316.22777"},
    {"GetTransferName(11)", [] { return std::string(GetTransferName(11)); }, "Reserved11"},
    {"GetTransferName(12)", [] { return std::string(GetTransferName(12)); }, "Reserved12"},
    {"GetTransferName(13)", [] { return std::string(GetTransferName(13)); }, "Reserved13"},
    {"GetTransferName(14)", [] { return std::string(GetTransferName(14)); }, "BT.2020-2 (Gamma 10 bit)"},
    {"GetTransferName(15)", [] { return std::string(GetTransferName(15)); }, "BT.2020-2 (Gamma 12 bit)"},
    {"GetTransferName(16)", [] { return std::string(GetTransferName(16)); }, "BT.2100-1 (PQ)"},
    {"GetTransferName(17)", [] { return std::string(GetTransferName(17)); }, "SMPTE ST 428-1 (DCDM)"},
    {"GetTransferName(18)", [] { return std::string(GetTransferName(18)); }, "BT.2100-1 (HLG)"},
    {"GetTransferName(255)", [] { return std::string(GetTransferName(255)); }, "<Any>"},
    {"GetTransferName(19)", [] { return std::string(GetTransferName(19)); }, "<Reserved>"},
    {"GetMatrixName(0)", [] { return std::string(GetMatrixName(0)); }, "Reserved0"},
    {"GetMatrixName(1)", [] { return std::string(GetMatrixName(1)); }, "BT.709"},
    {"GetMatrixName(2)", [] { return std::string(GetMatrixName(2)); }, "Unspec"},
    {"GetMatrixName(3)", [] { return std::string(GetMatrixName(3)); }, "Reserved3"},
    {"GetMatrixName(4)", [] { return std::string(GetMatrixName(4)); }, "FCC"},
    {"GetMatrixName(5)", [] { return std::string(GetMatrixName(5)); }, "BT.470-2 Sys.B/G"},
    {"GetMatrixName(6)", [] { return std::string(GetMatrixName(6)); }, "SMPTE 170M"},
    {"GetMatrixName(7)", [] { return std::string(GetMatrixName(7)); }, "SMPTE 240M"},
    {"GetMatrixName(8)", [] { return std::string(GetMatrixName(8)); }, "Reserved8"},
    {"GetMatrixName(9)", [] { return std::string(GetMatrixName(9)); }, "BT.2020-2 (non-const luminance)"},
    {"GetMatrixName(10)", [] { return std::string(GetMatrixName(10)); }, "BT.2020-2 (const luminance)"},
    {"GetMatrixName(255)", [] { return std::string(GetMatrixName(255)); }, "<Any>"},
    {"GetMatrixName(11)", [] { return std::string(GetMatrixName(11)); }, "<Reserved>"},
    {"GetImageScalingModeName(0)", [] { return std::string(GetImageScalingModeName(0)); }, "None"},
    {"GetImageScalingModeName(1)", [] { return std::string(GetImageScalingModeName(1)); }, "ResampleHorizLow"},
    {"GetImageScalingModeName(2)", [] { return std::string(GetImageScalingModeName(2)); }, "ResampleHorizMedium"},
    {"GetImageScalingModeName(3)", [] { return std::string(GetImageScalingModeName(3)); }, "ResampleHorizHigh"},
    {"GetImageScalingModeName(4)", [] { return std::string(GetImageScalingModeName(4)); }, "ResampleVertLow"},
    {"GetImageScalingModeName(5)", [] { return std::string(GetImageScalingModeName(5)); }, "ResampleLow"},
    {"GetImageScalingModeName(6)", [] { return std::string(GetImageScalingModeName(6)); },
     "ResampleVertLowHorizMedium"},
    {"GetImageScalingModeName(7)", [] { return std::string(GetImageScalingModeName(7)); }, "ResampleVertLowHorizHigh"},
    {"GetImageScalingModeName(8)", [] { return std::string(GetImageScalingModeName(8)); }, "ResampleVertMedium"},
    {"GetImageScalingModeName(9)", [] { return std::string(GetImageScalingModeName(9)); },
     "ResampleVertMediumHorizLow"},
    {"GetImageScalingModeName(10)", [] { return std::string(GetImageScalingModeName(10)); }, "ResampleMedium"},
    {"GetImageScalingModeName(11)", [] { return std::string(GetImageScalingModeName(11)); },
     "ResampleVertMediumHorizHigh"},
    {"GetImageScalingModeName(12)", [] { return std::string(GetImageScalingModeName(12)); }, "ResampleVertHigh"},
    {"GetImageScalingModeName(13)", [] { return std::string(GetImageScalingModeName(13)); },
     "ResampleVertHighHorizLow"},
    {"GetImageScalingModeName(14)", [] { return std::string(GetImageScalingModeName(14)); },
     "ResampleVertHighHorizMedium"},
    {"GetImageScalingModeName(15)", [] { return std::string(GetImageScalingModeName(15)); }, "ResampleHigh"},
    {"GetImageScalingModeName(16)", [] { return std::string(GetImageScalingModeName(16)); }, "Auto"},
    {"GetImageScalingModeName(17)", [] { return std::string(GetImageScalingModeName(17)); }, "Deinterlace"},
    {"GetImageScalingModeName(18)", [] { return std::string(GetImageScalingModeName(18)); }, "Half-width"},
    {"GetImageScalingModeName(19)", [] { return std::string(GetImageScalingModeName(19)); }, "Half-height"},
    {"GetImageScalingModeName(20)", [] { return std::string(GetImageScalingModeName(20)); }, "One-fourth"},
    {"GetImageScalingModeName(21)", [] { return std::string(GetImageScalingModeName(21)); }, "<Invalid>"},
    {"GetImageScalingModeName(23)", [] { return std::string(GetImageScalingModeName(23)); }, "<Invalid>"},
    {"GetImageScalingModeName(-1)", [] { return std::string(GetImageScalingModeName(-1)); }, "<Invalid>"},
    {"GetDropFieldName(0)", [] { return std::string(GetDropFieldName(0)); }, "None"},
    {"GetDropFieldName(1)", [] { return std::string(GetDropFieldName(1)); }, "Even"},
    {"GetDropFieldName(2)", [] { return std::string(GetDropFieldName(2)); }, "Odd"},
    {"GetDropFieldName(3)", [] { return std::string(GetDropFieldName(3)); }, "Auto"},
    {"GetDropFieldName(4)", [] { return std::string(GetDropFieldName(4)); }, "<Invalid>"},
    {"GetDropFieldName(-1)", [] { return std::string(GetDropFieldName(-1)); }, "<Invalid>"},
    {"GetOverscanModeName(0)", [] { return std::string(GetOverscanModeName(0)); }, "Unapplied"},
    {"GetOverscanModeName(1)", [] { return std::string(GetOverscanModeName(1)); }, "Override"},
    {"GetOverscanModeName(2)", [] { return std::string(GetOverscanModeName(2)); }, "Add-to"},
    {"GetOverscanModeName(3)", [] { return std::string(GetOverscanModeName(3)); }, "Auto"},
    {"GetOverscanModeName(4)", [] { return std::string(GetOverscanModeName(4)); }, "<Invalid>"},
    {"GetOverscanModeName(-1)", [] { return std::string(GetOverscanModeName(-1)); }, "<Invalid>"},
    {"GetImageRotationName(0)", [] { return std::string(GetImageRotationName(0)); }, "Unchanged"},
    {"GetImageRotationName(1)", [] { return std::string(GetImageRotationName(1)); }, "Horizontal"},
    {"GetImageRotationName(2)", [] { return std::string(GetImageRotationName(2)); }, "Vertical"},
    {"GetImageRotationName(3)", [] { return std::string(GetImageRotationName(3)); }, "180"},
    {"GetImageRotationName(4)", [] { return std::string(GetImageRotationName(4)); }, "Backslash"},
    {"GetImageRotationName(5)", [] { return std::string(GetImageRotationName(5)); }, "Slash"},
    {"GetImageRotationName(6)", [] { return std::string(GetImageRotationName(6)); }, "90CW"},
    {"GetImageRotationName(7)", [] { return std::string(GetImageRotationName(7)); }, "90CCW"},
    {"GetImageRotationName(8)", [] { return std::string(GetImageRotationName(8)); }, "<Invalid>"},
    {"GetImageRotationName(-1)", [] { return std::string(GetImageRotationName(-1)); }, "<Invalid>"},
    {"GetDeinterlaceModeName(1)", [] { return std::string(GetDeinterlaceModeName(1)); }, "nowhere"},
    {"GetDeinterlaceModeName(2)", [] { return std::string(GetDeinterlaceModeName(2)); }, "drop-field"},
    {"GetDeinterlaceModeName(3)", [] { return std::string(GetDeinterlaceModeName(3)); }, "adaptive"},
    {"GetDeinterlaceModeName(4)", [] { return std::string(GetDeinterlaceModeName(4)); }, "everywhere"},
    {"GetDeinterlaceModeName(5)", [] { return std::string(GetDeinterlaceModeName(5)); }, "weave"},
    {"GetDeinterlaceModeName(0)", [] { return std::string(GetDeinterlaceModeName(0)); }, "<unknown>"},
    {"GetDeinterlaceModeName(6)", [] { return std::string(GetDeinterlaceModeName(6)); }, "<unknown>"},
    {"GetDeinterlaceModeName(-1)", [] { return std::string(GetDeinterlaceModeName(-1)); }, "<unknown>"},
    {"GetComponentOrderName(0x0123)", [] { return std::string(GetComponentOrderName(0x0123)); }, "Normal"},
    {"GetComponentOrderName(0x0132)", [] { return std::string(GetComponentOrderName(0x0132)); }, "0-1-3-2"},
    {"GetComponentOrderName(0x0213)", [] { return std::string(GetComponentOrderName(0x0213)); }, "0-2-1-3"},
    {"GetComponentOrderName(0x0231)", [] { return std::string(GetComponentOrderName(0x0231)); }, "0-2-3-1"},
    {"GetComponentOrderName(0x0312)", [] { return std::string(GetComponentOrderName(0x0312)); }, "0-3-1-2"},
    {"GetComponentOrderName(0x0321)", [] { return std::string(GetComponentOrderName(0x0321)); }, "0-3-2-1"},
    {"GetComponentOrderName(0x1023)", [] { return std::string(GetComponentOrderName(0x1023)); }, "1-0-2-3"},
    {"GetComponentOrderName(0x1032)", [] { return std::string(GetComponentOrderName(0x1032)); }, "1-0-3-2"},
    {"GetComponentOrderName(0x1203)", [] { return std::string(GetComponentOrderName(0x1203)); }, "1-2-0-3"},
    {"GetComponentOrderName(0x1230)", [] { return std::string(GetComponentOrderName(0x1230)); }, "1-2-3-0"},
    {"GetComponentOrderName(0x1302)", [] { return std::string(GetComponentOrderName(0x1302)); }, "1-3-0-2"},
    {"GetComponentOrderName(0x1320)", [] { return std::string(GetComponentOrderName(0x1320)); }, "1-3-2-0"},
    {"GetComponentOrderName(0x2013)", [] { return std::string(GetComponentOrderName(0x2013)); }, "2-0-1-3"},
    {"GetComponentOrderName(0x2031)", [] { return std::string(GetComponentOrderName(0x2031)); }, "2-0-3-1"},
    {"GetComponentOrderName(0x2103)", [] { return std::string(GetComponentOrderName(0x2103)); }, "2-1-0-3"},
    {"GetComponentOrderName(0x2130)", [] { return std::string(GetComponentOrderName(0x2130)); }, "2-1-3-0"},
    {"GetComponentOrderName(0x2301)", [] { return std::string(GetComponentOrderName(0x2301)); }, "2-3-0-1"},
    {"GetComponentOrderName(0x2310)", [] { return std::string(GetComponentOrderName(0x2310)); }, "2-3-1-0"},
    {"GetComponentOrderName(0x3012)", [] { return std::string(GetComponentOrderName(0x3012)); }, "3-0-1-2"},
    {"GetComponentOrderName(0x3021)", [] { return std::string(GetComponentOrderName(0x3021)); }, "3-0-2-1"},
    {"GetComponentOrderName(0x3102)", [] { return std::string(GetComponentOrderName(0x3102)); }, "3-1-0-2"},
    {"GetComponentOrderName(0x3120)", [] { return std::string(GetComponentOrderName(0x3120)); }, "3-1-2-0"},
    {"GetComponentOrderName(0x3201)", [] { return std::string(GetComponentOrderName(0x3201)); }, "3-2-0-1"},
    {"GetComponentOrderName(0x3210)", [] { return std::string(GetComponentOrderName(0x3210)); }, "3-2-1-0"},
    {"GetComponentOrderName(0x0113)", [] { return std::string(GetComponentOrderName(0x0113)); }, "<invalid>"},
    {"GetComponentOrderName(0x0124)", [] { return std::string(GetComponentOrderName(0x0124)); }, "<invalid>"},
    {"GetComponentOrderName(0x1234)", [] { return std::string(GetComponentOrderName(0x1234)); }, "<invalid>"},
    {"GetComponentOrderName(0x0000)", [] { return std::string(GetComponentOrderName(0x0000)); }, "<invalid>"},
};

}  // namespace

// Runs every row of the table. In the frame-rate rows the double is what gets printed, whole or
// with two decimals, and the fraction is added where hundredths can't express the rate: 30000/1001
// is about 29.97003 and gives 29.97(30000/1001)fps, while 2997/100 gives plain 29.97fps. NaN takes
// the form with the fraction too.
TEST(ValueDescriptions, EveryTextByteForByte)
{
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the rows that differ,
    // each by its name. Comparing a std::string with the literal compares characters, not
    // pointers.
    for (const DescriptionCase& c : kCases)
        EXPECT_EQ(c.describe(), c.expected) << c.name;
}

// Stands apart from the table because the addresses aren't known until the test runs. A
// semi-planar format has two planes, so two pointers are expected where planar 4:2:0 lists three.
TEST(ValueDescriptions, BufferSpecPrintsItsPlanePointers)
{
    // Only the addresses of these buffers enter the expected text, so their bytes are left unset.
    uint8_t planes[2][16];
    CImageBufferSpec spec;
    // The assignment goes through the base class, so it fills in the traits and doesn't touch the
    // plane pointers, which are set separately afterwards.
    static_cast<CImageTraits&>(spec) = MakeTraits(k420SemiPlanarVU, 4, 4);
    spec.mPlanes[0] = planes[0];
    spec.mPlanes[1] = planes[1];
    char expected[128];
    // Formatting the addresses with %p here makes the expected text follow the C library's own
    // spelling of a pointer. With 18 characters for each 64-bit address the text takes 54 + 2 * 18
    // = 90 characters, which fits the buffer along with the terminator.
    std::snprintf(expected, sizeof expected, "[0:%p 1:%p [YUV 4:2:0 Semi-planar VU 4x4 Normal-Geometry]]",
                  static_cast<void*>(planes[0]), static_cast<void*>(planes[1]));
    EXPECT_EQ(Print([&](CLogText& t) { PrintImageBufferSpec(t, spec); }), expected);
}

// Covers two things that the table can't, as it begins each case with an empty text: a printer
// must keep what is already there, and the text must be able to grow far beyond one short line.
TEST(ValueDescriptions, DescriptionsAppend)
{
    CLogText text("Traits: ");
    PrintImageTraits(text, MakeTraits(kRGBA, 8, 8));
    // Appending adds no separator, so the second description follows the closing bracket of the
    // first directly. Callers that want a blank between two standalone texts must write it.
    PrintImageRect(text, {});
    EXPECT_STREQ(text.GetText(), "Traits: [RGBA Interleaved 8x8 Normal-Geometry][Empty]");

    // Long descriptions leave the inline store and keep every character.
    CLogText longText;
    // With three decimals 1e300 needs 301 digits before the point. One rectangle then takes 633
    // characters, and twenty of them take 12660.
    for (int i = 0; i < 20; ++i)
        PrintImageRect(longText, {1e300, 0, 2e300, 1});
    // The length of a single description is measured on a text of its own, so the sum holds only
    // if no append cuts off or overwrites anything. The cast turns the unsigned size into an int
    // to match GetLength.
    EXPECT_EQ(longText.GetLength(), 20 * static_cast<int>(Print([](CLogText& t) {
                                                              PrintImageRect(t, {1e300, 0, 2e300, 1});
                                                          }).size()));
}

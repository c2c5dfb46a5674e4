// Standard tables for the MPEG audio kernels, typed from ISO/IEC 11172-3 and
// ISO/IEC 13818-3 and brought into the kernels' lookup forms.
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Table 3-B.4: the classes by number of steps, with the bits of a code and of
// a sample and the constants C and D.
struct ClassRow {
    // Also the key by which classOf finds the class, so it must be unique.
    uint16_t levels;
    // For 3, 5 and 9 steps one code holds three samples: 27 combinations fit 5 bits, 125 fit 7 and
    // 729 fit 10. In the other classes a code is one sample and both widths agree.
    uint8_t codeBits;
    uint8_t sampleBits;
    // A sample becomes C * (s + D), where s is its code with the top bit inverted, read as a
    // signed fraction.
    double c;
    double d;
};
// A row's position here is the class number stored in the allocation rows, so reordering the rows
// renumbers the classes.
constexpr ClassRow kClasses[17] = {
    {3, 5, 2, 4.0 / 3.0, 0.5},
    {5, 7, 3, 8.0 / 5.0, 0.5},
    {7, 3, 3, 8.0 / 7.0, 0.25},
    {9, 10, 4, 16.0 / 9.0, 0.5},
    {15, 4, 4, 16.0 / 15.0, 0.125},
    {31, 5, 5, 32.0 / 31.0, 0.0625},
    {63, 6, 6, 64.0 / 63.0, 0.03125},
    {127, 7, 7, 128.0 / 127.0, 0.015625},
    {255, 8, 8, 256.0 / 255.0, 0.0078125},
    {511, 9, 9, 512.0 / 511.0, 0.00390625},
    {1023, 10, 10, 1024.0 / 1023.0, 0.001953125},
    {2047, 11, 11, 2048.0 / 2047.0, 0.0009765625},
    {4095, 12, 12, 4096.0 / 4095.0, 0.00048828125},
    {8191, 13, 13, 8192.0 / 8191.0, 0.000244140625},
    {16383, 14, 14, 16384.0 / 16383.0, 0.0001220703125},
    {32767, 15, 15, 32768.0 / 32767.0, 0.00006103515625},
    {65535, 16, 16, 65536.0 / 65535.0, 0.000030517578125},
};

// One kind of row of an allocation table: nbal and the steps of allocation
// codes 1 to 2^nbal - 1.
struct RowKind {
    int nbal;
    // Must have exactly 2^nbal - 1 entries, since the constructor reads that many, and each must
    // occur as levels in kClasses.
    std::vector<int> steps;
};
const RowKind kRowA0 = {4, {3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535}};
const RowKind kRowA3 = {4, {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535}};
const RowKind kRowA11 = {3, {3, 5, 7, 9, 15, 31, 65535}};
const RowKind kRowA23 = {2, {3, 5, 65535}};
const RowKind kRowC0 = {4, {3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767}};
const RowKind kRowC2 = {3, {3, 5, 9, 15, 31, 63, 127}};
const RowKind kRowLow0 = {4, {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383}};
const RowKind kRowLow4 = {3, {3, 5, 9, 15, 31, 63, 127}};
const RowKind kRowLow11 = {2, {3, 5, 9}};

// The tables as runs of subbands sharing a row kind.
struct Run {
    // The run lasts until the next run starts or the table's limit is reached. Runs are in
    // ascending order and the first starts at 0.
    int firstSubband;
    const RowKind* kind;
};
enum TableId { TableA, TableB, TableC, TableD, TableLow, TableCount };
// Tables a and b share their rows, as do c and d; within each pair only the limits in kTableLimits
// differ.
const std::vector<Run> kTableRuns[TableCount] = {
    {{0, &kRowA0}, {3, &kRowA3}, {11, &kRowA11}, {23, &kRowA23}},  // 3-B.2a
    {{0, &kRowA0}, {3, &kRowA3}, {11, &kRowA11}, {23, &kRowA23}},  // 3-B.2b
    {{0, &kRowC0}, {2, &kRowC2}},                                  // 3-B.2c
    {{0, &kRowC0}, {2, &kRowC2}},                                  // 3-B.2d
    {{0, &kRowLow0}, {4, &kRowLow4}, {11, &kRowLow11}},           // ISO/IEC 13818-3
};
// The number of subbands that have an allocation, in TableId order; subbands from the limit on get
// no row.
constexpr int kTableLimits[TableCount] = {27, 30, 8, 12, 30};

// Which of 3-B.2a to d serves a sampling frequency and a bit rate per channel.
TableId ChooseTable(int sampleRate, int channelKbps)
{
    // The order of the tests matters, as each relies on those before it. 80 kbps per channel
    // selects table A at any MPEG-1 rate, while 96 kbps selects A at 48 kHz but B at 44.1 kHz.
    if ((sampleRate == 48000 && channelKbps >= 56) || (channelKbps >= 56 && channelKbps <= 80))
        return TableA;
    if (sampleRate != 48000 && channelKbps >= 96)
        return TableB;
    if (sampleRate != 32000 && channelKbps <= 48)
        return TableC;
    // What remains is 32 kHz at 48 kbps or less per channel. Rates strictly between 48 and 56 or
    // between 80 and 96 never get here, as neither the Layer II bit rates nor their halves include
    // any.
    return TableD;
}

// Indexed by version (0 for MPEG-1), layer - 1 and bit-rate index. Indices 0 and 15 hold 0,
// meaning no usable rate.
constexpr int kBitRates[2][2][16] = {
    // MPEG-1: Layer I, Layer II
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0}},
    // Low sampling frequencies: Layer I, Layer II
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int kSampleRates[2][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}};

} // namespace

// The synthesis window as integers in units of 1/65536, which keeps the typed values exact. The
// peak, 75038 at index 256, becomes about 1.145.
const int32_t CMpegAudioStandardTables::kWindowUnits[512] = {
         0,     -1,     -1,     -1,     -1,     -1,     -1,     -2,
        -2,     -2,     -2,     -3,     -3,     -4,     -4,     -5,
        -5,     -6,     -7,     -7,     -8,     -9,    -10,    -11,
       -13,    -14,    -16,    -17,    -19,    -21,    -24,    -26,
       -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,
       -58,    -63,    -68,    -73,    -79,    -85,    -91,    -97,
      -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
      -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,
       213,    218,    222,    225,    227,    228,    228,    227,
       224,    221,    215,    208,    200,    189,    177,    163,
       146,    127,    106,     83,     57,     29,     -2,    -36,
       -72,   -111,   -153,   -197,   -244,   -294,   -347,   -401,
      -459,   -519,   -581,   -645,   -711,   -779,   -848,   -919,
      -991,  -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,
     -1567,  -1634,  -1698,  -1759,  -1817,  -1870,  -1919,  -1962,
     -2001,  -2032,  -2057,  -2075,  -2085,  -2087,  -2080,  -2063,
      2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,
      1414,   1280,   1131,    970,    794,    605,    402,    185,
       -45,   -288,   -545,   -814,  -1095,  -1388,  -1692,  -2006,
     -2330,  -2663,  -3004,  -3351,  -3705,  -4063,  -4425,  -4788,
     -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
     -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,
     -9727,  -9838,  -9916,  -9959,  -9966,  -9935,  -9863,  -9750,
     -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,
      6574,   5959,   5288,   4561,   3776,   2935,   2037,   1082,
        70,   -998,  -2122,  -3300,  -4533,  -5818,  -7154,  -8540,
     -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189,
    -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137,
    -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420,
    -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
     75038,  74992,  74856,  74630,  74313,  73908,  73415,  72835,
     72169,  71420,  70590,  69679,  68692,  67629,  66494,  65290,
     64019,  62684,  61289,  59838,  58333,  56778,  55178,  53534,
     51853,  50137,  48390,  46617,  44821,  43006,  41176,  39336,
     37489,  35640,  33791,  31947,  30112,  28289,  26482,  24694,
     22929,  21189,  19478,  17799,  16155,  14548,  12980,  11455,
      9975,   8540,   7154,   5818,   4533,   3300,   2122,    998,
       -70,  -1082,  -2037,  -2935,  -3776,  -4561,  -5288,  -5959,
      6574,   7134,   7640,   8092,   8492,   8840,   9139,   9389,
      9592,   9750,   9863,   9935,   9966,   9959,   9916,   9838,
      9727,   9585,   9416,   9219,   8998,   8755,   8491,   8209,
      7910,   7597,   7271,   6935,   6589,   6237,   5879,   5517,
      5153,   4788,   4425,   4063,   3705,   3351,   3004,   2663,
      2330,   2006,   1692,   1388,   1095,    814,    545,    288,
        45,   -185,   -402,   -605,   -794,   -970,  -1131,  -1280,
     -1414,  -1535,  -1644,  -1739,  -1822,  -1893,  -1952,  -2000,
      2037,   2063,   2080,   2087,   2085,   2075,   2057,   2032,
      2001,   1962,   1919,   1870,   1817,   1759,   1698,   1634,
      1567,   1498,   1428,   1356,   1283,   1210,   1137,   1064,
       991,    919,    848,    779,    711,    645,    581,    519,
       459,    401,    347,    294,    244,    197,    153,    111,
        72,     36,      2,    -29,    -57,    -83,   -106,   -127,
      -146,   -163,   -177,   -189,   -200,   -208,   -215,   -221,
      -224,   -227,   -228,   -228,   -227,   -225,   -222,   -218,
       213,    208,    202,    196,    190,    183,    176,    169,
       161,    154,    147,    139,    132,    125,    117,    111,
       104,     97,     91,     85,     79,     73,     68,     63,
        58,     53,     49,     45,     41,     38,     35,     31,
        29,     26,     24,     21,     19,     17,     16,     14,
        13,     11,     10,      9,      8,      7,      7,      6,
         5,      5,      4,      4,      3,      3,      2,      2,
         2,      2,      1,      1,      1,      1,      1,      1,
};

// The allocation rows of each table and their pointer arrays.
struct CMpegAudioStandardTables::Rows {
    // Owns the bytes that every pointer in the kernels' allocation choices leads to, so it must
    // live as long as the tables.
    std::vector<std::vector<uint8_t>> rows;
    // One array per table, indexed by subband; the kernels' records point into these arrays as
    // well.
    std::vector<const uint8_t*> pointers[TableCount];
};

int CMpegAudioStandardTables::BitRateKbps(int versionCode, int layer, int bitRateIndex)
{
    // Out-of-range codes give 0 instead of reading outside the table, so a caller must not take 0
    // for a real bit rate.
    if ((versionCode != 3 && versionCode != 2) || (layer != 1 && layer != 2) || bitRateIndex < 0 || bitRateIndex > 15)
        return 0;
    return kBitRates[versionCode == 3 ? 0 : 1][layer - 1][bitRateIndex];
}

int CMpegAudioStandardTables::SampleRate(int versionCode, int samplingFrequencyIndex)
{
    // Index 3 has no sampling rate and gives 0, so callers that divide by the result need a valid
    // index.
    if ((versionCode != 3 && versionCode != 2) || samplingFrequencyIndex < 0 || samplingFrequencyIndex > 2)
        return 0;
    return kSampleRates[versionCode == 3 ? 0 : 1][samplingFrequencyIndex];
}

CMpegAudioStandardTables::CMpegAudioStandardTables()
    : mTables(std::make_unique<MpegAudioTables>()), mRows(std::make_unique<Rows>())
{
    MpegAudioTables& t = *mTables;
    // Clears everything first, because some entries below, such as layer1Factors 0 and 1, are
    // never assigned.
    t = {};

    // Each index is a third of a power of two lower than the one before: index 0 gives 2, index 3
    // gives 1 and index 6 gives 0.5. All 64 values of the 6-bit field get an entry.
    for (int i = 0; i < 64; ++i)
        t.scaleFactorMultipliers[i] = float(2.0 * std::pow(2.0, -i / 3.0));
    // The 64 x 32 synthesis matrix cos((16 + i)(2k + 1)pi / 64), with row i split into block b and
    // position q as i = 16 * b + q. With q innermost, 16 consecutive outputs for one subband k lie
    // next to each other.
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 32; ++k)
            for (int q = 0; q < 16; ++q)
                t.synthesisMatrix[b][k][q] =
                    float(std::cos((16 + 16 * b + q) * (2 * k + 1) * std::numbers::pi / 64.0));
    // The window values have far fewer than 24 bits and the divisor is a power of two, so the
    // floats are exact.
    for (int i = 0; i < 512; ++i)
        t.synthesisWindow[i] = float(kWindowUnits[i]) / 65536.0f;
    // Indexed by the bits of a sample, which is the allocation plus 1. Two bits give 2/3,
    // spreading codes 0 to 2 evenly over -2/3, 0 and 2/3 once centred.
    for (int n = 2; n < 16; ++n)
        t.layer1Factors[n] = float(2.0 / double((1 << n) - 1));

    for (int q = 0; q < 17; ++q) {
        const ClassRow& row = kClasses[q];
        // Multiplies C * (s + D) out into a step for the integer code and a constant offset. For 5
        // steps they are 0.4 and 0.8, so the signed codes -4 to 0 become -0.8 to 0.8.
        t.quantClasses[q] = {row.levels, row.codeBits, row.sampleBits, row.c / double(1 << (row.sampleBits - 1)),
                             row.c * row.d};
    }
    // A grouped code is the first sample plus 3 times the second plus 9 times the third: 14 splits
    // into 2, 1, 1. All 32 values of the 5-bit code get an entry, so even codes from 27 up stay
    // inside the table.
    for (int c = 0; c < 32; ++c)
        t.degroup3[c][0] = uint8_t(c % 3), t.degroup3[c][1] = uint8_t(c / 3 % 3), t.degroup3[c][2] = uint8_t(c / 9);
    // The same split in base 5, for 7-bit codes: 124, the last regular one, gives 4, 4, 4.
    for (int c = 0; c < 128; ++c)
        t.degroup5[c][0] = uint8_t(c % 5), t.degroup5[c][1] = uint8_t(c / 5 % 5), t.degroup5[c][2] = uint8_t(c / 25);
    // The same split in base 9, for 10-bit codes: 728 gives 8, 8, 8.
    for (int c = 0; c < 1024; ++c)
        t.degroup9[c][0] = uint8_t(c % 9), t.degroup9[c][1] = uint8_t(c / 9 % 9), t.degroup9[c][2] = uint8_t(c / 81);

    // Rows: nbal, then the class of each allocation code's number of steps.
    auto classOf = [](int steps) {
        for (int q = 0; q < 17; ++q)
            if (kClasses[q].levels == steps)
                return uint8_t(q);
        // Also the number of the 3-step class, so a step count missing from kClasses would not be
        // noticed here.
        return uint8_t(0);
    };
    // The limits add up to 27 + 30 + 8 + 12 + 30 = 107 rows, so the outer vector never has to
    // grow.
    mRows->rows.reserve(128);
    for (int table = 0; table < TableCount; ++table) {
        const std::vector<Run>& runs = kTableRuns[table];
        for (int sb = 0; sb < kTableLimits[table]; ++sb) {
            const RowKind* kind = runs[0].kind;
            // The last run that starts at or before the subband wins: subband 12 of table A passes
            // 0, 3 and 11 and takes kRowA11.
            for (const Run& run : runs)
                if (sb >= run.firstSubband)
                    kind = run.kind;
            std::vector<uint8_t> row(size_t(1) << kind->nbal, 0);
            // Allocation code 0 means no samples and needs no class, which leaves its place free
            // for the field width. kRowA23 becomes 2, 0, 1, 16.
            row[0] = uint8_t(kind->nbal);
            for (size_t code = 1; code < row.size(); ++code)
                row[code] = classOf(kind->steps[code - 1]);
            mRows->rows.push_back(std::move(row));
            // Taken from the stored row, not from the local one that was just moved from.
            mRows->pointers[table].push_back(mRows->rows.back().data());
        }
    }
    // Hands out the address of a pointer array, so it may be used only after the loop above has
    // finished filling the arrays; later growth could move them.
    auto choice = [&](TableId table) { return Layer2AllocChoice{kTableLimits[table], mRows->pointers[table].data()}; };

    // The low sampling frequencies have a single table, so no choice by bit rate is needed.
    t.lowRateChoice = choice(TableLow);
    for (int sfi = 0; sfi < 3; ++sfi)
        for (int index = 0; index < 16; ++index) {
            const int kbps = kBitRates[0][1][index];
            if (kbps == 0) {
                // Indices 0 and 15 have no bit rate and get zero subbands and no rows.
                t.oneChannelChoices[sfi][index] = t.twoChannelChoices[sfi][index] = {0, nullptr};
                continue;
            }
            const int rate = kSampleRates[0][sfi];
            // The choice goes by the rate per channel, hence the halving for two channels. At 44.1
            // kHz, 160 kbps selects table B with 30 subbands for one channel, but A with 27 for
            // two, at 80 each.
            t.oneChannelChoices[sfi][index] = choice(ChooseTable(rate, kbps));
            t.twoChannelChoices[sfi][index] = choice(ChooseTable(rate, kbps / 2));
        }
}

const CMpegAudioStandardTables& CMpegAudioStandardTables::Shared()
{
    // Built on the first call, once even if several threads call together. It reads the row
    // vectors above, so no other unit's static initialiser should call it before they are set up.
    static const CMpegAudioStandardTables tables;
    return tables;
}

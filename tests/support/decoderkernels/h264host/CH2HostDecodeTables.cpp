/*
 * Turns the H.264 entropy-coding, macroblock-type and scan tables into the packed lookups of one
 * H2DecodeTables record. The constructor clears the record and then runs four independent build
 * steps: variable-length code lookups, type words, scan maps and bin trees. The static functions
 * give the type words, coded block patterns and bin strings one value at a time, and the build
 * steps use the same sources, so both views agree. The record holds pointers into mCoeffToken, so
 * it is valid just as long as the object that built it.
 */
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// coded_block_pattern of codeNum for Intra_4x4/Intra_8x8 and for inter
// macroblocks, ChromaArrayType 1 (Table 9-4).
const uint8_t kCbpIntra[48] = {47, 31, 15, 0,  23, 27, 29, 30, 7,  11, 13, 14, 39, 43, 45, 46,
                               16, 3,  5,  10, 12, 19, 21, 26, 28, 35, 37, 42, 44, 1,  2,  4,
                               8,  17, 18, 20, 24, 6,  9,  22, 25, 32, 33, 34, 36, 40, 38, 41};
const uint8_t kCbpInter[48] = {0,  16, 1,  2,  4,  8,  32, 3,  5,  10, 12, 15, 47, 7,  11, 13,
                               14, 6,  9,  31, 35, 37, 42, 44, 33, 34, 36, 40, 39, 43, 45, 46,
                               17, 18, 20, 24, 19, 21, 26, 28, 23, 27, 29, 30, 22, 25, 38, 41};

// QPc for qPI 30..51 (Table 8-15); below 30 QPc = qPI.
const uint8_t kChromaQpHigh[22] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                   36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};

// ctxIdxInc of significant_coeff_flag of 8x8 blocks, frame and field, and of
// last_significant_coeff_flag (Table 9-43), by scan position 0..62.
const uint8_t kSig8x8[2][63] = {
    {0,  1,  2,  3,  4,  5,  5,  4,  4,  3,  3,  4,  4,  4,  5,  5,  4,  4,  4,  4,  3,
     3,  6,  7,  7,  7,  8,  9,  10, 9,  8,  7,  7,  6,  11, 12, 13, 11, 6,  7,  8,  9,
     14, 10, 9,  8,  6,  11, 12, 13, 11, 6,  9,  14, 10, 9,  11, 12, 13, 11, 14, 10, 12},
    {0,  1,  1,  2,  2,  3,  3,  4,  5,  6,  7,  7,  7,  8,  4,  5,  6,  9,  10, 10, 8,
     11, 12, 11, 9,  9,  10, 10, 8,  11, 12, 11, 9,  9,  10, 10, 8,  11, 12, 11, 9,  9,
     10, 10, 8,  13, 13, 9,  9,  10, 10, 8,  13, 13, 9,  9,  10, 10, 14, 14, 14, 14, 14},
};
const uint8_t kLast8x8[63] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
                              2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4,
                              4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8};

// Enters one bin string into a binary tree stored as an array: the root is node 1, and the
// children of node n are 2n for bin 0 and 2n + 1 for bin 1. A leaf holds value + 1, because 0
// means that no string ends there. For example "011" with value 1 walks nodes 2, 5 and 11 and
// stores 2 at node 11.
void SetTree(uint8_t* tree, size_t size, std::string_view bins, int value)
{
    size_t node = 1;
    for (char bin : bins) {
        // A nonzero node on the way down is the leaf of a shorter string, where a reader would
        // already have stopped.
        if (tree[node] != 0)
            throw std::logic_error("a bin string continues a complete one");
        node = 2 * node + size_t(bin == '1');
        if (node >= size)
            throw std::logic_error("a bin string leaves its tree");
    }
    if (tree[node] != 0)
        throw std::logic_error("two values share a bin string");
    tree[node] = uint8_t(value + 1);
}

// Packs a partition layout and its list use into a type word. Each partition takes three bits, so
// partition 1 uses the flags of partition 0 shifted by 3: "0B" sets coded and L0 for partition 0,
// and coded, L0 and L1 for partition 1.
uint32_t PartitionWord(const char* modes, bool fullWidth, bool fullHeight)
{
    // modes: one letter a partition: '0' list 0, '1' list 1, 'B' both.
    uint32_t word = (fullWidth ? kH2MbFullWidth : 0) | (fullHeight ? kH2MbFullHeight : 0);
    for (int part = 0; modes[part] != 0; ++part) {
        const char mode = modes[part];
        const int shift = 3 * part;
        word |= (kH2MbPart0Coded << shift);
        if (mode == '0' || mode == 'B')
            word |= kH2MbPart0L0 << shift;
        if (mode == '1' || mode == 'B')
            word |= kH2MbPart0L1 << shift;
    }
    return word;
}

}  // namespace

const uint8_t CH2HostDecodeTables::kZigZag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
const uint8_t CH2HostDecodeTables::kField4x4[16] = {0, 4, 1, 8, 12, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
const uint8_t CH2HostDecodeTables::kZigZag8x8[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
const uint8_t CH2HostDecodeTables::kField8x8[64] = {
    0,  8,  16, 1,  9,  24, 32, 17, 2,  25, 40, 48, 56, 33, 10, 3,  18, 41, 49, 57, 26, 11,
    4,  19, 34, 42, 50, 58, 27, 12, 5,  20, 35, 43, 51, 59, 28, 13, 6,  21, 36, 44, 52, 60,
    29, 14, 22, 37, 45, 53, 61, 30, 7,  15, 38, 46, 54, 62, 23, 31, 39, 47, 55, 63};

// mCoeffToken gets its final size here, before BuildCavlc stores the addresses of its elements;
// growing it later would leave those pointers dangling. The record must be zero before BuildTrees
// runs, since SetTree reads a nonzero node as taken.
CH2HostDecodeTables::CH2HostDecodeTables() : mTables(new H2DecodeTables()), mCoeffToken(5)
{
    std::memset(mTables.get(), 0, sizeof(H2DecodeTables));
    // The vertical lanes: the low 16 bits of every packed vector.
    for (int lane = 0; lane < 8; lane += 2)
        mTables->mTemporalYMask[lane] = -1;
    BuildCavlc();
    BuildTypes();
    BuildScans();
    BuildTrees();
}

void CH2HostDecodeTables::BuildCavlc()
{
    H2DecodeTables& t = *mTables;
    using Code = CH2HostVlcTables::Code;

    // The length minus 1 sits in bits 0 to 3, value in bits 4 to 8 and value2 from bit 9 up, so
    // value has to stay below 32. Length 6, value 1 and value2 2 give 5 + 16 + 1024 = 1045.
    const auto tokenEntry = [](const Code& code) {
        return uint16_t((code.length - 1) | (code.value << 4) | (code.value2 << 9));
    };
    for (int tableClass = 0; tableClass < 5; ++tableClass)
        FillRunLookup(CH2HostVlcTables::CoeffToken(tableClass), 14, 6, tokenEntry,
                                            kH2CoeffTokenNoCode, &mCoeffToken[size_t(tableClass)].mEntries[0][0]);
    // Slots are indexed by n + 1: slot 0, where n would be -1, takes class 4, and slots 1 to 9
    // serve n from 0 to 8. Values of n in the same class share one table through the pointer.
    t.mCoeffTokenTables[0] = &mCoeffToken[4];
    for (int n = 0; n <= 8; ++n)
        t.mCoeffTokenTables[1 + n] = &mCoeffToken[size_t(CH2HostVlcTables::CoeffTokenClass(n))];

    // Leading-run lookups keep the length minus 1; bits that begin no code
    // take length 16 and value 15, which no block accepts.
    const auto runEntry = [](const Code& code) { return uint16_t(((code.length - 1) << 4) | code.value); };
    // FillRunLookup writes 16-bit entries while these tables hold bytes, so the result goes
    // through this buffer and is narrowed. The uses below need 8 * 16 and 10 * 8 entries, both
    // within its 160.
    uint16_t wide[10 * 16];
    for (int totalCoeff = 1; totalCoeff <= 10; ++totalCoeff) {
        FillRunLookup(CH2HostVlcTables::TotalZeros4x4(totalCoeff), 8, 4, runEntry, 0xFF, wide);
        for (int i = 0; i < 8 * 16; ++i)
            (&t.mTotalZerosRun[totalCoeff - 1][0][0])[i] = uint8_t(wide[i]);
    }
    // Table 7 stands for all zerosLeft values above 6. Its codes are too long for a direct lookup
    // by three bits, hence the run form.
    FillRunLookup(CH2HostVlcTables::RunBefore(7), 10, 3, runEntry, 0xFF, wide);
    for (int i = 0; i < 10 * 8; ++i)
        (&t.mRunBeforeRun[0][0])[i] = uint8_t(wide[i]);

    // Direct lookups by the next bits keep the length itself.
    const auto direct = [](const std::vector<Code>& codes, int window, uint8_t* table) {
        // Each index is matched by its leading bits against the codes, so a short code fills
        // several slots. With a window of 3, a 1-bit code "1" of value 0 matches indexes 4 to 7
        // and stores 0x10 in each. Indexes that match no code keep 0xFF.
        for (int bits = 0; bits < (1 << window); ++bits) {
            table[bits] = 0xFF;
            for (const Code& code : codes) {
                if (code.length <= window && uint32_t(bits >> (window - code.length)) == code.bits) {
                    table[bits] = uint8_t((code.length << 4) | code.value);
                    break;
                }
            }
        }
    };
    for (int totalCoeff = 11; totalCoeff <= 15; ++totalCoeff)
        direct(CH2HostVlcTables::TotalZeros4x4(totalCoeff), 4, t.mTotalZerosDirect[totalCoeff - 11]);
    for (int totalCoeff = 1; totalCoeff <= 3; ++totalCoeff)
        direct(CH2HostVlcTables::TotalZerosChromaDc(totalCoeff), 3, t.mTotalZerosChromaDc[totalCoeff - 1]);
    for (int zerosLeft = 1; zerosLeft <= 6; ++zerosLeft)
        direct(CH2HostVlcTables::RunBefore(zerosLeft), 3, t.mRunBeforeDirect[zerosLeft - 1]);
}

uint32_t CH2HostDecodeTables::MbTypeInfo(int k)
{
    // B mb_type 4..21: pairs of partition modes, 16x8 (even) and 8x16 (odd).
    static const char* const kBPairs[9] = {"00", "11", "01", "10", "0B", "1B", "B0", "B1", "BB"};
    if (k < 0 || k >= kH2InfoIndexCount)
        throw std::out_of_range("info indexes are 0 to 73");
    if (k == 0)
        return kH2MbDirect | kH2MbClassPcm | kH2MbClassNxN;  // B_Direct_16x16
    if (k <= 3)
        return PartitionWord(k == 1 ? "0" : k == 2 ? "1" : "B", true, true);
    // Two neighbouring indexes share a mode pair and differ in shape: k = 12 and k = 13 both take
    // pair 4, "0B", as 16x8 and 8x16.
    if (k <= 21)
        return PartitionWord(kBPairs[(k - 4) / 2], (k & 1) == 0, (k & 1) != 0);
    if (k == 22)
        return kH2MbSubMbTypes;  // B_8x8
    if (k == kH2InfoIndexIntra)
        return kH2MbIntra | kH2MbIntraNxN | kH2MbClassNxN;
    if (k < kH2InfoIndexIPcm) {
        // m splits into prediction mode m % 4, chroma pattern (m / 4) % 3 and a luma flag for the
        // upper twelve. m = 17 gives mode 1, chroma 1 and coded luma. MbTypeBinsI splits its
        // values the same way and has to stay in step.
        const int m = k - kH2InfoIndexIntra - 1;  // I_16x16 types 1..24, from 0
        return kH2MbIntra | kH2MbIntra16x16Mark | (uint32_t(m % 4) << kH2MbIntra16x16PredModeShift) |
               (uint32_t((m / 4) % 3) << kH2MbIntra16x16ChromaShift) | (m >= 12 ? kH2MbIntra16x16LumaCoded : 0);
    }
    if (k == kH2InfoIndexIPcm)
        return kH2MbIntra | kH2MbClassPcm;
    switch (k) {
    case 49: return PartitionWord("0", true, true);   // P_L0_16x16
    case 50: return PartitionWord("00", true, false);  // P_L0_L0_16x8
    case 51: return PartitionWord("00", false, true);  // P_L0_L0_8x16
    case 52: return kH2MbSubMbTypes;                   // P_8x8
    case 53: return kH2MbSubMbTypes | kH2MbRefIdxL0Zero;  // P_8x8ref0
    case kH2InfoIndexUnused: return 0;
    case kH2InfoIndexPSkip: return PartitionWord("0", true, true);
    case kH2InfoIndexBSkip: return kH2MbDirect | kH2MbClassPcm | kH2MbClassNxN;
    default: break;
    }
    if (k < kH2InfoIndexBSub) {
        const int s = k - kH2InfoIndexPSub;  // P_L0_8x8, P_L0_8x4, P_L0_4x8, P_L0_4x4
        return PartitionWord("0", s == 0 || s == 1, s == 0 || s == 2);
    }
    // Entry s - 1 of the three arrays describes sub-type s. One mode letter is enough because the
    // partitions of a sub-macroblock share their list use: s = 5 reads "0", not wide, tall, which
    // is B_L0_4x8.
    const int s = k - kH2InfoIndexBSub;
    if (s == 0)
        return kH2MbDirect;  // B_Direct_8x8
    // B_L0/L1/Bi_8x8, then 8x4 and 4x8 pairs, then the 4x4 ones.
    static const char* const kModes[12] = {"0", "1", "B", "0", "0", "1", "1", "B", "B", "0", "1", "B"};
    static const bool kWide[12] = {true, true, true, true, false, true, false, true, false, false, false, false};
    static const bool kTall[12] = {true, true, true, false, true, false, true, false, true, false, false, false};
    return PartitionWord(kModes[s - 1], kWide[s - 1], kTall[s - 1]);
}

uint8_t CH2HostDecodeTables::CodedBlockPattern(bool intraNxN, int codeNum)
{
    if (codeNum < 0 || codeNum > 47)
        throw std::out_of_range("coded_block_pattern codeNum is 0 to 47");
    return intraNxN ? kCbpIntra[codeNum] : kCbpInter[codeNum];
}

void CH2HostDecodeTables::BuildTypes()
{
    H2DecodeTables& t = *mTables;
    for (int k = 0; k < kH2InfoIndexCount; ++k)
        t.mMbTypeInfo[k] = MbTypeInfo(k);
    // The inter patterns come first and the intra ones start at 48, so a reader adds 48 to codeNum
    // for Intra_4x4 and Intra_8x8.
    for (int c = 0; c < 48; ++c) {
        t.mCbpMap[c] = kCbpInter[c];
        t.mCbpMap[48 + c] = kCbpIntra[c];
    }
}

void CH2HostDecodeTables::BuildScans()
{
    H2DecodeTables& t = *mTables;
    for (int f = 0; f < 2; ++f) {
        const uint8_t* scan4 = f ? kField4x4 : kZigZag4x4;
        const uint8_t* scan8 = f ? kField8x8 : kZigZag8x8;
        for (int k = 0; k < 16; ++k) {
            const int r = scan4[k] / 4;
            const int c = scan4[k] % 4;
            // The 4x4 positions are stored transposed, column first: scan index 1 of the zig-zag
            // is row 0, column 1, and becomes 4. The two maps after it double that position,
            // giving 8 and 9, so two blocks can fill alternate slots of one array without
            // colliding.
            t.mScanMapLumaDc[f][k] = uint8_t(4 * c + r);
            t.mScanMap4x4[f][0][k] = uint8_t(2 * (4 * c + r));
            t.mScanMap4x4[f][1][k] = uint8_t(2 * (4 * c + r) + 1);
            // Maps 2 to 5 deal an 8x8 scan out to four interleaved 4x4 blocks, block i taking
            // every fourth position from i. These stay in raster order: frame scan, k = 1, i = 2
            // reads scan8[6], which is 3.
            for (int i = 0; i < 4; ++i)
                t.mScanMap4x4[f][2 + i][k] = scan8[4 * k + i];
        }
        for (int k = 0; k < 64; ++k)
            t.mScanMap8x8[f][k] = scan8[k];
        // Both context increments fit a nibble, at most 14 below and 8 above; frame position 62
        // packs to 0x8C. There is no entry 63, because the last coefficient is inferred without
        // these flags.
        for (int i = 0; i < 63; ++i)
            t.mSigLastMap8x8[f][i] = uint8_t(kSig8x8[f][i] | (kLast8x8[i] << 4));
    }
    // Gives 0, 1, 4, 5 for m = 0 and 2, 3, 6, 7 for m = 1, so the two sets of four interleave in
    // pairs.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 4; ++i)
            t.mScanMapChromaDc[m][i] = uint8_t(4 * (i >> 1) + 2 * m + (i & 1));
    // The table is offset by 12 so that a negative sum of QP and chroma offset can index it
    // directly.
    for (int n = -12; n <= 63; ++n) {
        const int qpi = n < 0 ? 0 : n > 51 ? 51 : n;
        t.mChromaQpTable[n + 12] = uint8_t(qpi < 30 ? qpi : kChromaQpHigh[qpi - 30]);
    }
}

// The strings are assembled at run time, so they live in a static; the returned views point into
// it and stay valid after the call. Entry 0 is the NxN type, entries 1 to 24 the 16x16 types and
// entry 25 I_PCM. Type m = 17 becomes "1011001".
std::vector<std::string_view> CH2HostDecodeTables::MbTypeBinsI()
{
    static const std::vector<std::string> bins = [] {
        std::vector<std::string> out{"0"};
        for (int m = 0; m < 24; ++m) {
            const int pred = m % 4;
            const int chroma = (m / 4) % 3;
            const int luma = m / 12;
            std::string s = "10";
            s += luma ? '1' : '0';
            s += chroma == 0 ? "0" : chroma == 1 ? "10" : "11";
            s += (pred & 2) ? '1' : '0';
            s += (pred & 1) ? '1' : '0';
            out.push_back(s);
        }
        out.push_back("11");  // I_PCM
        return out;
    }();
    return {bins.begin(), bins.end()};
}

std::vector<std::string_view> CH2HostDecodeTables::MbTypeBinsP()
{
    // P_L0_16x16, P_L0_L0_16x8, P_L0_L0_8x16, P_8x8; P_8x8ref0 has none; the
    // intra prefix takes value 5.
    return {"000", "011", "010", "001", "", "1"};
}

std::vector<std::string_view> CH2HostDecodeTables::SubMbTypeBinsP() { return {"1", "00", "011", "010"}; }

// Position in the list is the mb_type value, which is why "111110" stands at 11 and "111111" at
// 22, out of numerical order. The literals have static storage, so the views outlive the call.
std::vector<std::string_view> CH2HostDecodeTables::MbTypeBinsB()
{
    return {"0",      "100",     "101",     "110000",  "110001",  "110010",  "110011",  "110100",
            "110101", "110110",  "110111",  "111110",  "1110000", "1110001", "1110010", "1110011",
            "1110100", "1110101", "1110110", "1110111", "1111000", "1111001", "111111",  "111101"};
}

std::vector<std::string_view> CH2HostDecodeTables::SubMbTypeBinsB()
{
    return {"0", "100", "101", "11000", "11001", "11010", "11011", "111000", "111001", "111010", "111011", "11110",
            "11111"};
}

void CH2HostDecodeTables::BuildTrees()
{
    H2DecodeTables& t = *mTables;
    const auto fill = [](uint8_t* tree, size_t size, const std::vector<std::string_view>& bins) {
        // An empty string is skipped but still uses up its value, so the P intra prefix "1" keeps
        // value 5 and is stored as 6 at node 3.
        for (size_t value = 0; value < bins.size(); ++value)
            if (!bins[value].empty())
                SetTree(tree, size, bins[value], int(value));
    };
    fill(t.mMbTypeTreeI, sizeof t.mMbTypeTreeI, MbTypeBinsI());
    fill(t.mMbTypeTreeP, sizeof t.mMbTypeTreeP, MbTypeBinsP());
    fill(t.mSubMbTypeTreeP, sizeof t.mSubMbTypeTreeP, SubMbTypeBinsP());
    fill(t.mMbTypeTreeB, sizeof t.mMbTypeTreeB, MbTypeBinsB());
    fill(t.mSubMbTypeTreeB, sizeof t.mSubMbTypeTreeB, SubMbTypeBinsB());
}

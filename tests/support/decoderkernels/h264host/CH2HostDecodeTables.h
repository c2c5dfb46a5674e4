#pragma once

#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostVlcTables.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Builds every table of H2DecodeTables in the kernels' layouts from the
// standard's tables, and owns the coeff_token lookups the record points to.
class CH2HostDecodeTables {
public:
    CH2HostDecodeTables();
    CH2HostDecodeTables(const CH2HostDecodeTables&) = delete;
    CH2HostDecodeTables& operator=(const CH2HostDecodeTables&) = delete;

    const H2DecodeTables& Tables() const { return *mTables; }
    // The coeff_token lookup of a table class (CH2HostVlcTables::CoeffTokenClass).
    const H2CoeffTokenTable& CoeffTokenTable(int tableClass) const { return mCoeffToken[size_t(tableClass)]; }

    // The bin strings of the binarisations ("0", "1 1 0 ..." without spaces),
    // one per value: Table 9-36 (I mb_type), 9-37 (P and B mb_type with the
    // intra prefix as the last entry) and 9-38 (sub_mb_type).
    static std::vector<std::string_view> MbTypeBinsI();
    static std::vector<std::string_view> MbTypeBinsP();
    static std::vector<std::string_view> SubMbTypeBinsP();
    static std::vector<std::string_view> MbTypeBinsB();
    static std::vector<std::string_view> SubMbTypeBinsB();

    // The type info word of an info index (0..73).
    static uint32_t MbTypeInfo(int infoIndex);
    // coded_block_pattern of a codeNum (Table 9-4, ChromaArrayType 1), for
    // Intra_4x4 and Intra_8x8 macroblocks or for inter ones.
    static uint8_t CodedBlockPattern(bool intraNxN, int codeNum);

    // Raster positions (8 x row + column, or 4 x row + column) of the scans.
    static const uint8_t kZigZag4x4[16];
    static const uint8_t kField4x4[16];
    static const uint8_t kZigZag8x8[64];
    static const uint8_t kField8x8[64];

    // Fills a leading-run lookup of cap rows and 2^window columns: row L - 1
    // for a run of L equal first bits (L = cap when the first cap bits are
    // equal), column the window that begins at the run's last bit; entry(code)
    // gives an entry, noCode the entry of bits that begin no code word.
    template <typename Entry>
    static void FillRunLookup(std::span<const CH2HostVlcTables::Code> codes, int cap, int window, Entry&& entry,
                              uint16_t noCode, uint16_t* table);

private:
    void BuildCavlc();
    void BuildTypes();
    void BuildScans();
    void BuildTrees();

    std::unique_ptr<H2DecodeTables> mTables;
    std::vector<H2CoeffTokenTable> mCoeffToken;
};

template <typename Entry>
void CH2HostDecodeTables::FillRunLookup(std::span<const CH2HostVlcTables::Code> codes, int cap, int window,
                                        Entry&& entry, uint16_t noCode, uint16_t* table)
{
    const int columns = 1 << window;
    for (int row = 0; row < cap; ++row) {
        const int run = row + 1;
        for (int column = 0; column < columns; ++column) {
            uint16_t& slot = table[row * columns + column];
            slot = noCode;
            const uint32_t first = uint32_t(column) >> (window - 1);
            // Below the cap the run ends: the window's second bit differs.
            if (run < cap && ((uint32_t(column) >> (window - 2)) & 1) == first)
                continue;
            // The bits these run and window stand for, most significant first.
            const int count = run + window - 1;
            uint64_t bits = 0;
            for (int i = 0; i < run; ++i)
                bits = (bits << 1) | first;
            bits = (bits << (window - 1)) | (uint32_t(column) & ((1u << (window - 1)) - 1));
            for (const CH2HostVlcTables::Code& code : codes) {
                if (code.length <= count && (bits >> (count - code.length)) == code.bits) {
                    slot = entry(code);
                    break;
                }
            }
        }
    }
}

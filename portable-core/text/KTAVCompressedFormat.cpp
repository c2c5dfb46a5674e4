/*
 * Looks up compressed-format codes in a constant table to give their name and kind. Both queries
 * use the same linear search, and CompressedFormatKindName turns the resulting kind into text. The
 * functions only read constant data, and the strings they return are static and must not be freed.
 */
#include "portable-core/text/KTAVCompressedFormat.h"

namespace {

// The casts through unsigned char stop a negative char from spreading its sign over the higher
// bytes. "v264" becomes 0x76323634.
constexpr uint32_t Code(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

struct FormatEntry {
    uint32_t code;
    const char* name;
    int32_t kind;
};

constexpr FormatEntry kFormats[] = {
    {0, "None", 0},
    {1, "Custom", 1},
    {Code("aAAC"), "AAC", 4},
    {Code("aAC3"), "AC-3", 4},
    {Code("aAIF"), "AIFF", 4},
    {Code("aMP1"), "MP1", 4},
    {Code("aMP2"), "MP2", 4},
    {Code("aMP3"), "MP3", 4},
    {Code("aPCM"), "LinearPCM", 4},
    {Code("aWAV"), "WAV", 4},
    {Code("oLog"), "Log", 5},
    {Code("oTab"), "Table", 2},
    {Code("v264"), "H.264", 3},
    {Code("v265"), "H.265", 3},
    {Code("vMP4"), "MPEG-4", 3},
    {Code("vMPV"), "MPEG-1/2", 3},
    {Code("vRDF"), "RawVideoDump", 3},
};

const FormatEntry* Find(uint32_t code)
{
    for (const FormatEntry& entry : kFormats)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace

const char* CompressedFormatName(uint32_t code)
{
    const FormatEntry* entry = Find(code);
    return entry ? entry->name : "<Unknown>";
}

int32_t GetCompressedFormatKind(uint32_t code)
{
    const FormatEntry* entry = Find(code);
    // An unknown code gets the same kind as code 0; only the name lookup tells the two apart.
    return entry ? entry->kind : 0;
}

const char* CompressedFormatKindName(int32_t kind)
{
    // The order must follow the kind numbers in kFormats, since the kind is the index.
    static const char* const kNames[] = {"None", "Custom", "Table", "Video", "Audio", "Log"};
    if (kind < 0 || kind >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0]))
        return "<Unknown>";
    return kNames[kind];
}

#pragma once

// Small helpers of the atom tests: byte strings written as hex with quoted
// characters, the bytes an atom object serialises to, and a walker that finds
// atoms in an MP4 file by track and type.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/containers/CQtAtom.h"

using Bytes = std::vector<uint8_t>;

// "00 00 00 08 'free'": hex bytes and, in single quotes, characters.
inline Bytes Hex(const char* text) {
    Bytes bytes;
    for (const char* p = text; *p != '\0';) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        } else if (*p == '\'') {
            for (++p; *p != '\0' && *p != '\''; ++p)
                bytes.push_back(static_cast<uint8_t>(*p));
            if (*p == '\'')
                ++p;
        } else {
            bytes.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
            p += 2;
        }
    }
    return bytes;
}

// The atom's serialised bytes (empty when Serialize fails).
inline Bytes Serialized(CQtAtom& atom) {
    uint8_t* block = nullptr;
    uint32_t size = 0;
    if (!atom.Serialize(&block, &size).Succeeded())
        return {};
    Bytes bytes(block, block + size);
    atom.FreeBuffer(block);
    return bytes;
}

inline Bytes Slice(const Bytes& bytes, size_t offset, size_t count) {
    if (offset + count > bytes.size())
        throw std::out_of_range("slice past the end");
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// An atom found in a file: where it starts and its 32-bit size.
struct FoundAtom {
    size_t offset = 0;
    uint32_t size = 0;
    bool found() const { return size != 0; }
};

// Finds the atoms of an MP4 file's tracks, walking the containers the tables
// and sample entries live in.
class CTestMP4Walker {
public:
    explicit CTestMP4Walker(const Bytes& file) : mFile(file) {}

    // The first atom of the type inside the first track whose handler is
    // "vide" or "soun".
    FoundAtom InTrack(const char* handler, const char* type) const {
        const FoundAtom trak = Track(handler);
        return trak.found() ? Deep(trak.offset + 8, trak.offset + trak.size, type) : FoundAtom{};
    }

    // The 'trak' itself.
    FoundAtom Track(const char* handler) const {
        const FoundAtom moov = First(0, mFile.size(), "moov");
        if (!moov.found())
            return {};
        for (size_t pos = moov.offset + 8; pos + 8 <= moov.offset + moov.size;) {
            const uint32_t size = CQtAtom::ReadUInt32(&mFile[pos]);
            if (size < 8 || pos + size > moov.offset + moov.size)
                break;
            if (Type(pos) == "trak") {
                const FoundAtom hdlr = Deep(pos + 8, pos + size, "hdlr");
                // The handler type lies at byte 16 of the handler atom.
                if (hdlr.found() && Type(hdlr.offset + 12) == handler)
                    return {pos, size};
            }
            pos += size;
        }
        return {};
    }

    Bytes Copy(const FoundAtom& atom) const { return Slice(mFile, atom.offset, atom.size); }

private:
    std::string Type(size_t pos) const { return std::string(reinterpret_cast<const char*>(&mFile[pos + 4]), 4); }

    FoundAtom First(size_t start, size_t end, const char* type) const {
        for (size_t pos = start; pos + 8 <= end;) {
            const uint32_t size = CQtAtom::ReadUInt32(&mFile[pos]);
            if (size < 8 || pos + size > end)
                break;
            if (Type(pos) == type)
                return {pos, size};
            pos += size;
        }
        return {};
    }

    // Depth first through the containers of a track.
    FoundAtom Deep(size_t start, size_t end, const char* type) const {
        for (size_t pos = start; pos + 8 <= end;) {
            const uint32_t size = CQtAtom::ReadUInt32(&mFile[pos]);
            if (size < 8 || pos + size > end)
                break;
            const std::string kind = Type(pos);
            if (kind == type)
                return {pos, size};
            const int skip = ChildrenOffset(kind);
            if (skip >= 0) {
                const FoundAtom inner = Deep(pos + 8 + skip, pos + size, type);
                if (inner.found())
                    return inner;
            }
            pos += size;
        }
        return {};
    }

    static int ChildrenOffset(const std::string& kind) {
        if (kind == "mdia" || kind == "minf" || kind == "stbl")
            return 0;
        if (kind == "stsd")
            return 8;
        if (kind == "avc1" || kind == "hvc1" || kind == "hev1")
            return 78;
        if (kind == "mp4a")
            return 28;
        return -1;
    }

    const Bytes& mFile;
};

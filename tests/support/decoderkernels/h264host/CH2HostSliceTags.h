#pragma once

#include "portable-core/decoderkernels/h264common/H2StructureView.h"

#include <cstdint>
#include <span>
#include <vector>

// The slice tags of one picture: each slice gets a tag (0..14) that no
// earlier slice bordering it carries, so that a neighbour of another slice
// never reads as available. When all fifteen are taken, the bordering
// macroblocks of the chosen tag get tag 15, which no slice uses, in their
// motion words.
class CH2HostSliceTags {
public:
    static constexpr uint32_t kUnusedTag = 15;

    // widthInMbs and heightInMbs of the structure being decoded; mbaff: the
    // addresses count macroblocks of pairs.
    CH2HostSliceTags(int widthInMbs, int heightInMbs, bool mbaff);

    void StartPicture();

    struct Choice {
        uint32_t tag = 0;
        std::vector<int> rewrite;  // macroblock addresses whose words get kUnusedTag
    };
    // The tag for a slice of these macroblock addresses.
    Choice Choose(std::span<const int> mbAddrs) const;
    // Records the slice's tag; applies a choice's rewrite to the tags kept.
    void Commit(std::span<const int> mbAddrs, uint32_t tag, const Choice* choice = nullptr);

    // Sets the tag bits of the motion words (both lists) of the macroblocks
    // of choice.rewrite in the frame view of the picture.
    void RewriteWords(const H2StructureView& frameView, const Choice& choice) const;

    int TagAt(int mbAddr) const { return mTags[size_t(mbAddr)]; }

private:
    // Frame-view column and row of a macroblock address.
    void Position(int mbAddr, int& x, int& y) const;
    int Address(int x, int y) const;

    int mWidth;
    int mHeight;  // in macroblock rows of the frame view
    bool mMbaff;
    std::vector<int> mTags;  // per address, -1 before decoding
};

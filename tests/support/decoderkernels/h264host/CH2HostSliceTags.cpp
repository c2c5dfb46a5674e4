/*
 * Hands out the small tags that tell neighbouring slices of a picture apart. mTags holds one tag
 * per macroblock address, or -1 while it is not decoded. For each slice, Choose finds a tag,
 * Commit records it and RewriteWords carries any retagging into the stored reference words;
 * StartPicture clears the record between pictures.
 */
#include "tests/support/decoderkernels/h264host/CH2HostSliceTags.h"

#include <algorithm>
#include <array>

CH2HostSliceTags::CH2HostSliceTags(int widthInMbs, int heightInMbs, bool mbaff)
    : mWidth(widthInMbs), mHeight(heightInMbs), mMbaff(mbaff), mTags(size_t(widthInMbs * heightInMbs), -1)
{
}

void CH2HostSliceTags::StartPicture() { std::fill(mTags.begin(), mTags.end(), -1); }

void CH2HostSliceTags::Position(int mbAddr, int& x, int& y) const
{
    // MBAFF addresses run down each pair: with width 10, address 25 is the lower half of pair 12,
    // so x is 2 and y is 3. Address is the inverse.
    if (mMbaff) {
        const int pair = mbAddr / 2;
        x = pair % mWidth;
        y = 2 * (pair / mWidth) + (mbAddr & 1);
    } else {
        x = mbAddr % mWidth;
        y = mbAddr / mWidth;
    }
}

int CH2HostSliceTags::Address(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return -1;
    return mMbaff ? 2 * ((y / 2) * mWidth + x) + (y & 1) : y * mWidth + x;
}

CH2HostSliceTags::Choice CH2HostSliceTags::Choose(std::span<const int> mbAddrs) const
{
    // The decoded macroblocks left, above-left, above and above-right of the
    // slice's macroblocks (of their pairs in MBAFF).
    std::vector<int> bordering;
    for (int a : mbAddrs) {
        int x, y;
        Position(a, x, y);
        // In MBAFF both rows of each neighbouring pair are looked at: for y 3, top is 2 and the
        // pair above covers rows 0 and 1.
        const int top = mMbaff ? y & ~1 : y;
        const int rows = mMbaff ? 2 : 1;
        const std::array<std::array<int, 2>, 4> offsets = {{{-1, 0}, {-1, -rows}, {0, -rows}, {1, -rows}}};
        for (const auto& o : offsets)
            for (int r = 0; r < rows; ++r) {
                const int n = Address(x + o[0], top + o[1] + r);
                // Undecoded macroblocks and those of the slice itself put no limit on the tag.
                if (n >= 0 && mTags[size_t(n)] >= 0 &&
                    std::find(mbAddrs.begin(), mbAddrs.end(), n) == mbAddrs.end())
                    bordering.push_back(n);
            }
    }
    std::array<int, 16> count{};
    for (int n : bordering)
        ++count[size_t(mTags[size_t(n)])];
    Choice choice;
    // kUnusedTag is never handed out, so macroblocks retagged with it no longer block any tag.
    for (uint32_t t = 0; t < kUnusedTag; ++t)
        if (count[t] == 0) {
            choice.tag = t;
            return choice;
        }
    // All fifteen taken: the tag with the fewest bordering macroblocks.
    choice.tag = uint32_t(std::min_element(count.begin(), count.begin() + kUnusedTag) - count.begin());
    // bordering can name a macroblock several times, so repeats are dropped here.
    for (int n : bordering)
        if (uint32_t(mTags[size_t(n)]) == choice.tag &&
            std::find(choice.rewrite.begin(), choice.rewrite.end(), n) == choice.rewrite.end())
            choice.rewrite.push_back(n);
    return choice;
}

void CH2HostSliceTags::Commit(std::span<const int> mbAddrs, uint32_t tag, const Choice* choice)
{
    if (choice != nullptr)
        for (int n : choice->rewrite)
            mTags[size_t(n)] = int(kUnusedTag);
    for (int a : mbAddrs)
        mTags[size_t(a)] = int(tag);
}

void CH2HostSliceTags::RewriteWords(const H2StructureView& frameView, const Choice& choice) const
{
    const ptrdiff_t w = frameView.mMotionWidth;
    for (int n : choice.rewrite) {
        int x, y;
        Position(n, x, y);
        for (int list = 0; list < 2; ++list) {
            // Each macroblock has 2 by 2 words in rows of 2 * w, after a border of one macroblock
            // at the top and left. With w 12, macroblock (0, 0) owns words 50, 51, 74 and 75.
            H2RefWord* words = frameView.mRefWords[list] + 4 * w * (y + 1) + 2 * (x + 1);
            // Only the low four bits hold the tag; the rest of the word is kept.
            for (ptrdiff_t i : {ptrdiff_t(0), ptrdiff_t(1), 2 * w, 2 * w + 1})
                words[i] = H2RefWord((words[i] & ~15) | int(kUnusedTag));
        }
    }
}

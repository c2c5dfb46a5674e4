#include "engine/core/KTAVStringHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The texts the object IDs of sources are made from.
TEST(KTAVStringHash, ObjectIDTextsHashToTheirFixedValues)
{
    struct Case {
        const char* text;
        uint64_t hash;
    };
    const Case cases[] = {
        {"Camera", 4052717682392972265ULL},         // 6 bytes: the engine's own 4-to-8-byte branch
        {"cam-1", 16394615037659785002ULL},         // 5 bytes
        {"cam-110", 16504100617510962579ULL},       // 7 bytes
        {"Cameracam-110", 9568193854977990989ULL},  // 13 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVStringHash64(c.text), c.hash) << c.text;
}

// Every length class outside 4 to 8 bytes, against CityHash64 1.0 as
// another implementation of it computes the same texts.
TEST(KTAVStringHash, OtherLengthsMatchTheUnmodifiedHash)
{
    std::string base;
    while (base.size() < 1000)
        base += "The quick brown fox jumps over the lazy dog. ";
    struct Case {
        size_t length;
        uint64_t hash;
    };
    const Case cases[] = {
        {0, 11160318154034397263ULL},    {1, 5570910369516329963ULL},     {2, 1543931613479180149ULL},
        {3, 9456065179546978676ULL},     {9, 15693689613497209625ULL},    {12, 4794125891677675609ULL},
        {16, 3887581654433788716ULL},    {17, 17248679875317671279ULL},   {24, 5574213167716506373ULL},
        {32, 14343997730508542907ULL},   {33, 4305124436332828171ULL},    {48, 7468405071943479648ULL},
        {64, 6345870380579539972ULL},    {65, 15207162842133252839ULL},   {100, 16200338760021650923ULL},
        {128, 4133939211706148414ULL},   {129, 6396544403935356846ULL},   {255, 14285102243790657414ULL},
        {1000, 3670868610708815251ULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVStringHash64(base.data(), c.length), c.hash) << c.length << " bytes";
}

// Only the bytes count: text and pointer forms agree, and bytes above 0x7F
// and zero bytes take part like any other.
TEST(KTAVStringHash, HashesBytesNotCharacters)
{
    const std::string withZero("ab\0cd", 5);
    EXPECT_EQ(KTAVStringHash64(withZero), KTAVStringHash64(withZero.data(), withZero.size()));
    EXPECT_NE(KTAVStringHash64(withZero), KTAVStringHash64("ab"));
    EXPECT_NE(KTAVStringHash64("caf\xc3\xa9"), KTAVStringHash64("cafe"));
}

} // namespace

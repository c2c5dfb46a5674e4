/*
 * Checks the ownership and matching rules of dictionaries and the conversions of numbers. Retain
 * counts serve as evidence: an object starts with the creator's one reference, and a dictionary
 * adds one for as long as it holds the value.
 */
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

namespace {

CFMutableDictionaryRef MakeDictionary()
{
    // The CFType callbacks make the dictionary retain and release its entries and compare keys by
    // equality. With null callbacks keys would match by pointer alone.
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

TEST(CFDictionaryTest, KeysMatchByContentAndValuesAreReplaced)
{
    CFMutableDictionaryRef dictionary = MakeDictionary();
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "name", kCFStringEncodingUTF8);
    const int64_t one = 1;
    const int64_t two = 2;
    CFNumberRef first = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &one);
    CFNumberRef second = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &two);
    CFDictionarySetValue(dictionary, key, first);
    // A different key object with the same text, so this replaces the first value and the count
    // stays at 1.
    CFDictionarySetValue(dictionary, CFSTR("name"), second);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
    EXPECT_EQ(CFDictionaryGetValue(dictionary, CFSTR("name")), second);
    // The replaced value was let go, the new one is held.
    EXPECT_EQ(CFGetRetainCount(first), 1);
    EXPECT_EQ(CFGetRetainCount(second), 2);
    CFDictionaryRemoveValue(dictionary, key);
    EXPECT_FALSE(CFDictionaryContainsKey(dictionary, key));
    // Removal drops the dictionary's reference, taking the count from 2 back to the creator's 1.
    EXPECT_EQ(CFGetRetainCount(second), 1);
    CFRelease(dictionary);
    CFRelease(key);
    CFRelease(first);
    CFRelease(second);
}

TEST(CFDictionaryTest, ReleasingTheDictionaryReleasesItsValues)
{
    CFMutableDictionaryRef dictionary = MakeDictionary();
    CFStringRef value = CFStringCreateWithCString(kCFAllocatorDefault, "v", kCFStringEncodingUTF8);
    CFDictionarySetValue(dictionary, CFSTR("k"), value);
    EXPECT_EQ(CFGetRetainCount(value), 2);
    CFRelease(dictionary);
    EXPECT_EQ(CFGetRetainCount(value), 1);
    CFRelease(value);
}

TEST(CFNumberTest, ReadsAsTheTypeAskedAndReportsLoss)
{
    const double fraction = 2.5;
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &fraction);
    int32_t i = 0;
    // 2.5 does not fit an integer: the call still stores the truncated 2, but returns false to
    // report the loss.
    EXPECT_FALSE(CFNumberGetValue(number, kCFNumberSInt32Type, &i));
    EXPECT_EQ(i, 2);
    double d = 0;
    EXPECT_TRUE(CFNumberGetValue(number, kCFNumberDoubleType, &d));
    EXPECT_EQ(d, 2.5);
    CFRelease(number);
}

} // namespace

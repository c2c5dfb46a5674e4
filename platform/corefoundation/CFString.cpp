/*
 * Implements the C-style string calls on top of CFStringObject, which holds the UTF-16 units and
 * does the work for each encoding. Creation from bytes goes through Decode and yields a new
 * object, or null when decoding fails. Conversion back goes through CFStringGetBytes, which walks
 * the units, joins surrogate pairs and encodes one code point at a time; CFStringGetCString is a
 * strict wrapper around it. Comparing and searching work on the raw units. The one piece of shared
 * state is the table of constant strings, guarded by a mutex.
 */
#include "platform/corefoundation/CFString.h"

#include "platform/corefoundation/CFStringObject.h"

#include <algorithm>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

const std::u16string* UnitsOf(CFStringRef string)
{
    return string ? &string->GetUnits() : nullptr;
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

CFTypeID CFStringGetTypeID()
{
    return 7;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding)
{
    if (!text)
        return nullptr;
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(text),
                                   static_cast<CFIndex>(std::strlen(text)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length, CFStringEncoding encoding,
                                    Boolean)
{
    // Null bytes with length 0 are accepted and give an empty string, provided the encoding is
    // known.
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    auto units = CFStringObject::Decode(bytes, static_cast<size_t>(length), encoding);
    if (!units)
        return nullptr;
    return new CFStringObject(std::move(*units));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters, CFIndex count)
{
    if (count < 0 || (!characters && count > 0))
        return nullptr;
    // The units are taken as they are, without a check for pairing, so a string can hold a lone
    // surrogate. The conversions below have to cope with that.
    return new CFStringObject(std::u16string(reinterpret_cast<const char16_t*>(characters), static_cast<size_t>(count)));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string)
{
    if (!string)
        return nullptr;
    return new CFStringObject(string->GetUnits());
}

CFIndex CFStringGetLength(CFStringRef string)
{
    const std::u16string* units = UnitsOf(string);
    return units ? static_cast<CFIndex>(units->size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index)
{
    const std::u16string* units = UnitsOf(string);
    // The sign is tested before the cast, since a negative index would become a huge size_t. The 0
    // for a bad index looks the same as a real zero unit.
    if (!units || index < 0 || static_cast<size_t>(index) >= units->size())
        return 0;
    return (*units)[static_cast<size_t>(index)];
}

CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte, Boolean,
                         UInt8* buffer, CFIndex maxBufferLength, CFIndex* usedBufferLength)
{
    CFIndex used = 0;
    CFIndex converted = 0;
    const std::u16string* units = UnitsOf(string);
    // The length is compared with what remains after location instead of adding the two, so the
    // sum cannot overflow. A range that fails the test converts nothing, and both counts stay 0.
    if (units && range.location >= 0 && range.length > 0
        && static_cast<size_t>(range.location) <= units->size()
        && static_cast<size_t>(range.length) <= units->size() - static_cast<size_t>(range.location)) {
        size_t i = static_cast<size_t>(range.location);
        const size_t end = i + static_cast<size_t>(range.length);
        while (i < end) {
            char32_t cp = (*units)[i];
            size_t width = 1;
            // The second half must lie inside the range: a range that ends between the halves of a
            // pair leaves a lone surrogate, which the Unicode encodings refuse.
            if (IsHighSurrogate((*units)[i]) && i + 1 < end && IsLowSurrogate((*units)[i + 1])) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + ((*units)[i + 1] - 0xDC00);
                width = 2;
            }
            uint8_t bytes[4];
            int n = CFStringObject::EncodeCodePoint(cp, encoding, bytes);
            if (n == 0) {
                if (lossByte == 0)
                    break;
                // One loss byte stands for the whole character, so a pair that cannot be encoded
                // yields 1 byte but counts as 2 units converted.
                bytes[0] = lossByte;
                n = 1;
            }
            if (buffer) {
                // The test comes before the copy and before the counters move, so a multi-byte
                // character is never split and both counts describe whole characters only.
                if (used + n > maxBufferLength)
                    break;
                std::memcpy(buffer + used, bytes, static_cast<size_t>(n));
            }
            used += n;
            converted += static_cast<CFIndex>(width);
            i += width;
        }
    }
    if (usedBufferLength)
        *usedBufferLength = used;
    return converted;
}

CFStringEncoding CFStringGetSystemEncoding()
{
    return kCFStringEncodingUTF8;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!string || !buffer || bufferSize < 1)
        return false;
    const CFIndex length = CFStringGetLength(string);
    CFIndex used = 0;
    // One byte is held back for the terminator, and a loss byte of 0 makes the conversion stop at
    // a character the encoding cannot hold.
    const CFIndex converted = CFStringGetBytes(string, CFRangeMake(0, length), encoding, 0, false,
                                               reinterpret_cast<UInt8*>(buffer), bufferSize - 1, &used);
    // A short count means that something did not fit or did not convert. An empty string gives 0
    // for both and succeeds with just the terminator.
    if (converted != length)
        return false;
    buffer[used] = '\0';
    return true;
}

CFStringRef CFStringMakeConstantString(const char* text)
{
    static std::mutex sMutex;
    // The map is allocated once and never deleted, so constant strings stay usable while other
    // static objects are being destroyed at exit.
    static auto* sStrings = new std::map<std::string, CFStringObject*>();
    if (!text)
        return nullptr;
    // Lookup and insertion happen under one lock; otherwise two threads could each make a string
    // for the same text and break the one-object-per-text rule.
    std::lock_guard<std::mutex> lock(sMutex);
    auto it = sStrings->find(text);
    if (it != sStrings->end())
        return it->second;
    auto units = CFStringObject::Decode(reinterpret_cast<const uint8_t*>(text), std::strlen(text), kCFStringEncodingUTF8);
    // Text that is not valid UTF-8 becomes an empty string instead of null, and is still stored
    // under its own bytes.
    auto* string = new CFStringObject(units ? std::move(*units) : std::u16string());
    string->MakeImmortal();
    sStrings->emplace(text, string);
    return string;
}

const char* CFStringGetCStringPtr(CFStringRef, CFStringEncoding)
{
    return nullptr;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags compareOptions)
{
    const std::u16string* left = UnitsOf(a);
    const std::u16string* right = UnitsOf(b);
    // Two nulls are equal, and a null orders even before an empty string.
    if (!left || !right)
        return left ? kCFCompareGreaterThan : (right ? kCFCompareLessThan : kCFCompareEqualTo);
    const bool fold = (compareOptions & kCFCompareCaseInsensitive) != 0;
    // Folding goes to lower case, which decides the order against characters between the two
    // letter ranges: 'Z' (0x5A) sorts before '_' (0x5F) unfolded, but after it once folded to
    // 0x7A.
    auto lower = [fold](char16_t unit) {
        return fold && unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    };
    const size_t common = std::min(left->size(), right->size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t x = lower((*left)[i]);
        const char16_t y = lower((*right)[i]);
        if (x != y)
            return x < y ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    // With the common part equal, the shorter string comes first: "ab" before "abc".
    if (left->size() == right->size())
        return kCFCompareEqualTo;
    return left->size() < right->size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

CFRange CFStringFind(CFStringRef string, CFStringRef toFind, CFOptionFlags compareOptions)
{
    const std::u16string* haystack = UnitsOf(string);
    const std::u16string* needle = UnitsOf(toFind);
    // An empty needle has to be refused here, since the loop below would match it at position 0.
    if (!haystack || !needle || needle->empty() || needle->size() > haystack->size())
        return CFRange{kCFNotFound, 0};
    const bool fold = (compareOptions & kCFCompareCaseInsensitive) != 0;
    auto lower = [fold](char16_t unit) {
        return fold && unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    };
    // Each start position is tried in turn, and the bound keeps at + i inside the haystack.
    // Searching "Hello" for "LL" with folding gives {2, 2}.
    for (size_t at = 0; at + needle->size() <= haystack->size(); ++at) {
        size_t i = 0;
        while (i < needle->size() && lower((*haystack)[at + i]) == lower((*needle)[i]))
            ++i;
        if (i == needle->size())
            return CFRange{static_cast<CFIndex>(at), static_cast<CFIndex>(needle->size())};
    }
    return CFRange{kCFNotFound, 0};
}

/*
 * Builds text in a buffer that starts inside the object and moves to the heap when it must grow.
 * mText points at the current store, and comparing it with mInline is what tells whether there is
 * heap memory to free. The capacity excludes the terminator, so each store holds one byte more
 * than mCapacity. Appends go through Reserve, while the formatting calls share FormatAtEnd and
 * differ in whether they grow the buffer or cut the output.
 */
#include "portable-core/text/CLogText.h"

#include "platform/corefoundation/CFString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

CLogText::CLogText() : mText(mInline), mLength(0), mCapacity(kInlineSize - 1) {
    mInline[0] = '\0';
}

CLogText::CLogText(const char* text, int minCapacity) : CLogText() {
    AssignChars(text, text ? static_cast<int>(std::strlen(text)) : 0, minCapacity);
}

CLogText::CLogText(const CLogText& other) : CLogText() {
    AssignChars(other.mText, other.mLength, 0);
}

// An inline text has to be copied, since its store is part of the other object; a heap buffer
// simply changes owner. The source is left empty and usable.
CLogText::CLogText(CLogText&& other) noexcept : CLogText() {
    if (other.UsesInlineStore()) {
        std::memcpy(mInline, other.mInline, static_cast<size_t>(other.mLength) + 1);
        mLength = other.mLength;
    } else {
        mText = other.mText;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
        other.mText = other.mInline;
        other.mCapacity = kInlineSize - 1;
    }
    // By now the source points at its own inline store again, so this terminator cannot land in
    // the buffer just taken.
    other.mLength = 0;
    other.mText[0] = '\0';
}

CLogText& CLogText::operator=(const CLogText& other) {
    if (this != &other) {
        // Emptied first so that a growing Reserve copies only the terminator and not the old text.
        mLength = 0;
        mText[0] = '\0';
        AssignChars(other.mText, other.mLength, 0);
    }
    return *this;
}

CLogText& CLogText::operator=(CLogText&& other) noexcept {
    if (this == &other) return *this;
    if (other.UsesInlineStore()) {
        // Fits in whatever store we have: our capacity is at least 127.
        std::memcpy(mText, other.mInline, static_cast<size_t>(other.mLength) + 1);
        mLength = other.mLength;
    } else {
        // Our own heap buffer has to go before the pointer is overwritten, or it would leak.
        FreeHeap();
        mText = other.mText;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
        other.mText = other.mInline;
        other.mCapacity = kInlineSize - 1;
    }
    other.mLength = 0;
    other.mText[0] = '\0';
    return *this;
}

CLogText::~CLogText() { FreeHeap(); }

// Leaves mLength and the inline characters as they were, so a caller that goes on using the object
// must set the text again.
void CLogText::FreeHeap() {
    if (!UsesInlineStore()) {
        delete[] mText;
        mText = mInline;
        mCapacity = kInlineSize - 1;
    }
}

void CLogText::AssignChars(const char* text, int length, int minCapacity) {
    Reserve(std::max(length, minCapacity));
    if (length > 0) std::memcpy(mText, text, static_cast<size_t>(length));
    mLength = std::max(length, 0);
    mText[mLength] = '\0';
}

void CLogText::Reserve(int n) {
    if (mCapacity >= n) return;
    // From the inline 127, a request for 128 gives a capacity of 254. Doubling keeps many small
    // appends from reallocating each time.
    const int capacity = std::max(n, 2 * mCapacity);
    // Allocated before the old store is released, so a throwing new leaves the text intact.
    char* buffer = new char[static_cast<size_t>(capacity) + 1];
    std::memcpy(buffer, mText, static_cast<size_t>(mLength) + 1);
    FreeHeap();
    mText = buffer;
    mCapacity = capacity;
}

// The text must not point into this object's own store, because Reserve can free that store before
// the copy.
void CLogText::Append(const char* text, int length) {
    if (text && length < 0) length = static_cast<int>(std::strlen(text));
    if (length < 1) return;
    // Always keep room for one more character after the append.
    if (length >= mCapacity - mLength) Reserve(length + mLength + 1);
    if (text)
        std::memcpy(mText + mLength, text, static_cast<size_t>(length));
    else
        std::memset(mText + mLength, ' ', static_cast<size_t>(length));
    mLength += length;
    mText[mLength] = '\0';
}

void CLogText::AppendCString(const char* const& text) { Append(text ? text : "<null>", -1); }

void CLogText::AppendCFString(CFStringRef string) {
    if (!string) return;
    // A UTF-16 unit takes at most three bytes in UTF-8, plus the terminator;
    // twice the length would refuse most text outside Latin scripts.
    const CFIndex length = CFStringGetLength(string);
    // Up to 341 units need at most 1024 bytes and use the stack; longer strings take a temporary
    // heap buffer.
    const size_t size = static_cast<size_t>(length) * 3 + 1;
    char stack[1024];
    std::unique_ptr<char[]> heap;
    char* buffer = stack;
    if (size > sizeof(stack)) {
        heap = std::make_unique<char[]>(size);
        buffer = heap.get();
    }
    // The length is measured again by Append, so a string with an embedded NUL is added only up to
    // it.
    if (CFStringGetCString(string, buffer, static_cast<CFIndex>(size), kCFStringEncodingUTF8)) Append(buffer, -1);
}

void CLogText::AppendCFDescription(CFTypeRef object) {
    if (!object) return;
    CFStringRef description = CFCopyDescription(object);
    if (!description) return;
    AppendCFString(description);
    // A Copy function hands over a reference, which must be released here.
    CFRelease(description);
}

// vsnprintf reports what it would have written; only what fitted counts.
void CLogText::FormatAtEnd(int sizeLimit, const char* fmt, va_list args) {
    const int written = std::vsnprintf(mText + mLength, static_cast<size_t>(sizeLimit), fmt, args);
    // A failed vsnprintf may have written part of its output, so the old end is restored.
    if (written < 0 || sizeLimit <= 0) {
        mText[mLength] = '\0';
        return;
    }
    // The limit includes the terminator: with a limit of 10 and 25 characters of output, the text
    // grows by 9.
    mLength += std::min(written, sizeLimit - 1);
    mText[mLength] = '\0';
}

// maxLength is the room to guarantee, not a cap. An empty inline text asked for 10 gets a limit of
// 126 bytes and can take 125 characters.
int CLogText::AppendFormat(int maxLength, const char* fmt, ...) {
    if (maxLength < 0) maxLength = 0;
    if (mCapacity - mLength < maxLength) Reserve(mLength + maxLength + 1);
    // Never below maxLength + 1, so the maxLength characters made room for
    // always fit, also when the free space is just that.
    const int sizeLimit = std::max(maxLength + 1, mCapacity - mLength - 1);
    const int before = mLength;
    va_list args;
    va_start(args, fmt);
    FormatAtEnd(sizeLimit, fmt, args);
    va_end(args);
    return mLength - before;
}

// Output that does not fit is cut. An empty inline text takes at most 124 characters, and a nearly
// full one gets nothing and returns 0.
int CLogText::AppendFormatInPlace(const char* fmt, ...) {
    const int space = mCapacity - mLength - 1;
    if (space <= 0) return 0;
    const int sizeLimit = space - 1;
    if (sizeLimit <= 0) return 0;
    const int before = mLength;
    va_list args;
    va_start(args, fmt);
    FormatAtEnd(sizeLimit, fmt, args);
    va_end(args);
    return mLength - before;
}

int CLogText::SetFormat(const char* fmt, ...) {
    // Emptied before formatting, so the arguments must not point to this object's own text.
    mLength = 0;
    mText[0] = '\0';
    const int sizeLimit = mCapacity - 2;
    if (sizeLimit <= 0) return 0;
    va_list args;
    va_start(args, fmt);
    FormatAtEnd(sizeLimit, fmt, args);
    va_end(args);
    return mLength;
}

void CLogText::Truncate(int length) {
    if (length < 0) length = 0;
    if (length >= mLength) return;
    mLength = length;
    mText[mLength] = '\0';
}

void CLogText::AppendHex128(const uint32_t words[4]) {
    // Four groups of 8 digits and 3 hyphens make 35 characters, within the 36 asked for.
    AppendFormat(36, "%08X-%08X-%08X-%08X", words[0], words[1], words[2], words[3]);
}

bool CLogText::operator==(const CLogText& other) const {
    return mLength == other.mLength && std::memcmp(mText, other.mText, static_cast<size_t>(mLength)) == 0;
}

bool CLogText::Equals(const char* text) const {
    const size_t length = text ? std::strlen(text) : 0;
    // Null counts as an empty text, and the length test keeps memcmp from being given a null
    // pointer.
    return static_cast<size_t>(mLength) == length &&
           (length == 0 || std::memcmp(mText, text, length) == 0);
}

#pragma once

#include "platform/corefoundation/CFBase.h"

#include <cstdarg>
#include <cstdint>

// The text buffer in which log lines are built. Texts up to 127 characters
// stay in the inline store; longer ones move to a heap buffer. The text is
// always zero-terminated.
class CLogText {
public:
    static constexpr int kInlineSize = 128;

    CLogText();
    // Copies the string (null gives an empty text); the capacity is at least
    // the larger of its length and minCapacity.
    explicit CLogText(const char* text, int minCapacity = 0);
    CLogText(const CLogText& other);
    CLogText(CLogText&& other) noexcept;
    CLogText& operator=(const CLogText& other);
    CLogText& operator=(CLogText&& other) noexcept;
    ~CLogText();

    // Grows to at least n characters (and at least twice the old capacity).
    void Reserve(int n);

    // A negative length takes the whole string; a null text appends length
    // blanks; a length below 1 appends nothing.
    void Append(const char* text, int length = -1);

    // Appends the string, or "<null>" for a null pointer.
    void AppendCString(const char* const& text);

    // Appends the string's text in UTF-8; nothing for null or when it cannot
    // be converted.
    void AppendCFString(CFStringRef string);
    // Appends the object's description; nothing for null.
    void AppendCFDescription(CFTypeRef object);

    // Makes room for maxLength more characters and formats there; returns the
    // characters added.
    int AppendFormat(int maxLength, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    // Formats only into the room already there; returns the characters added.
    int AppendFormatInPlace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Empties the text and formats into the existing buffer.
    int SetFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Shortens to length (negative counts as 0); never lengthens.
    void Truncate(int length);

    // Four words as "%08X", joined by "-".
    void AppendHex128(const uint32_t words[4]);

    bool operator==(const CLogText& other) const;
    bool Equals(const char* text) const;

    const char* GetText() const { return mText; }
    int GetLength() const { return mLength; }
    int GetCapacity() const { return mCapacity; }
    bool IsEmpty() const { return mLength == 0; }
    bool UsesInlineStore() const { return mText == mInline; }

private:
    void AssignChars(const char* text, int length, int minCapacity);
    // Formats at the end of the text into at most sizeLimit bytes.
    void FormatAtEnd(int sizeLimit, const char* fmt, va_list args) __attribute__((format(printf, 3, 0)));
    void FreeHeap();

    char* mText;
    int32_t mLength;
    int32_t mCapacity;
    char mInline[kInlineSize];
};

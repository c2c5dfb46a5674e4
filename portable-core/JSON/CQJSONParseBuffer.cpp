/*
 * Collects text in one malloc block that stays NUL-terminated after each append and grows on
 * demand. Layout text goes through Write, which leaves a mark that direct appends clear. The debug
 * variant empties itself at a lone newline.
 */
#include "portable-core/JSON/CQJSONParseBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

CQJSONParseBuffer::CQJSONParseBuffer()
    : mText(static_cast<char*>(malloc(1024))), mCapacity(1024), mLength(0), mStart(0),
      mLayout(false)
{
    if (mText == nullptr)
        throw std::bad_alloc();
    mText[0] = '\0';
}

CQJSONParseBuffer::~CQJSONParseBuffer()
{
    free(mText);
}

bool CQJSONParseBuffer::Write(const char* text, int64_t length)
{
    Append(text, length);
    // Set after Append, which clears the mark.
    mLayout = true;
    return true;
}

void CQJSONParseBuffer::Grow(int64_t needed)
{
    // The needed size counts the terminator: one byte added to 1023 needs 1025 and, with a start
    // of 0, gives 2050.
    const int64_t capacity = needed * 2 + mStart;
    char* grown = static_cast<char*>(realloc(mText, static_cast<size_t>(capacity)));
    if (grown == nullptr)
        throw std::bad_alloc();
    mText = grown;
    mCapacity = capacity;
}

void CQJSONParseBuffer::AppendCString(const char* text)
{
    const auto length = static_cast<int64_t>(strlen(text));
    // Append sends lengths below 1 back here, so passing 0 on would recurse without end.
    if (length > 0)
        Append(text, length);
}

void CQJSONParseBuffer::Reset()
{
    mLength = 0;
    mText[0] = '\0';
    mStart = 0;
    mLayout = false;
}

CQJSONParseBufferDebugOutput::CQJSONParseBufferDebugOutput(void* context) : mContext(context) {}

CQJSONParseBufferDebugOutput::~CQJSONParseBufferDebugOutput()
{
    Reset();
}

bool CQJSONParseBufferDebugOutput::Write(const char* text, int64_t length)
{
    if (length == 1 && text[0] == '\n') {
        Reset();
        return false;
    }
    return CQJSONParseBuffer::Write(text, length);
}

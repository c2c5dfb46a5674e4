#pragma once

// The growable text buffer that one JSON reading or writing job shares.

#include <cstdint>
#include <cstring>
#include <memory>

class CQJSONParseBuffer {
public:
    CQJSONParseBuffer();
    CQJSONParseBuffer(const CQJSONParseBuffer&) = delete;
    CQJSONParseBuffer& operator=(const CQJSONParseBuffer&) = delete;
    virtual ~CQJSONParseBuffer();

    // Layout output: appends and marks the last write as layout white space.
    virtual bool Write(const char* text, int64_t length);

    // Direct output: appends (a length below 1 means the C-string length)
    // and clears the layout mark. Inline: the writer appends a few bytes at a
    // time.
    void Append(const char* text, int64_t length)
    {
        mLayout = false;
        if (length < 1) {
            AppendCString(text);
            return;
        }
        const int64_t needed = mLength + length + 1;
        if (needed > mCapacity)
            Grow(needed);
        memcpy(mText + mLength, text, static_cast<size_t>(length));
        mLength += length;
        mText[mLength] = '\0';
    }
    void Reset();

    const char* GetText() const { return mText + mStart; }
    int64_t GetLength() const { return mLength; }
    int64_t GetCapacity() const { return mCapacity; }
    int32_t GetStart() const { return mStart; }
    bool LastWriteWasLayout() const { return mLayout; }

protected:
    // Capacity of twice the needed size plus the start.
    void Grow(int64_t needed);
    void AppendCString(const char* text);

    char* mText;
    int64_t mCapacity;
    int64_t mLength;
    int32_t mStart;
    bool mLayout;
};

using CQJSONParseBufferPtr = std::shared_ptr<CQJSONParseBuffer>;

// A buffer that treats a write of exactly "\n" as the end of a line and then
// starts over.
class CQJSONParseBufferDebugOutput : public CQJSONParseBuffer {
public:
    explicit CQJSONParseBufferDebugOutput(void* context);
    ~CQJSONParseBufferDebugOutput() override;
    bool Write(const char* text, int64_t length) override;
    void* GetContext() const { return mContext; }

private:
    void* mContext;
};

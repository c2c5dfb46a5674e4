#pragma once

#include <cstdint>
#include <string>

// Where a result's status comes from.
enum class KTAVResultKind : int32_t {
    Engine = 0,       // the engine's own code
    MainConcept = 3,  // a status returned by the MainConcept codec library
    Foreign = 4,      // a status returned by another foreign interface
};

// The value almost every engine operation returns: an engine result code, or
// a foreign library's status, with an optional message. A plain value.
class KTAVResult {
public:
    enum Code : int32_t {
        Ok = 1,
        OkNoDataChanged = 2,
        OkFileNotFound = 3,
        OkButIncomplete = 4,
        ErrCustom = 0,
        ErrUnknown = -1,
        ErrNullPointer = -2,
        ErrNotImplemented = -3,
        ErrInvalidCast = -4,
        ErrNotInitialized = -5,
        ErrInsufficientMemory = -6,
        ErrInvalidState = -7,
        ErrInvalidParameter = -8,
        ErrInvalidFormat = -9,
        ErrEncoder = -10,
        ErrVideoScaler = -11,
        ErrNoData = -12,
        ErrNotFound = -13,
        ErrConversionFailed = -14,
        ErrTimeOut = -15,
        ErrCouldNotOpenFile = -100,
        ErrInvalidPath = -101,
        ErrUnknownUnit = -200,
        ErrInvalidOperation = -300,
    };

    // Messages are cut to this many characters.
    static constexpr int kMaxMessageLength = 511;

    KTAVResult(int32_t code);
    // The message is formatted printf-style; a null format leaves it empty.
    KTAVResult(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A foreign status: code 0 of the given kind.
    KTAVResult(KTAVResultKind kind, int64_t foreignCode);
    KTAVResult(KTAVResultKind kind, int64_t foreignCode, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // Positive codes succeed, negative ones fail; code 0 succeeds only as a
    // foreign result of kind 3 or 4 whose status is 0.
    bool Succeeded() const;

    // Stores the code as an engine code; the foreign code and message stay.
    void SetCode(int32_t code);
    bool IsCode(int32_t code) const { return mCode == code; }
    bool IsNotCode(int32_t code) const { return mCode != code; }

    int32_t GetCode() const { return mCode; }
    int32_t GetKind() const { return mKind; }
    int64_t GetForeignCode() const { return mForeignCode; }

    // The name of a result code; "UNKNOWN" (and an assertion report) for a
    // value that is not one.
    static const char* GetCodeName(int32_t code);
    const char* GetName() const;
    // "KTAVResult <code>: <name>", "MainConcept Result <status>", or empty.
    std::string GetResultText() const;
    // The stored message, or else the result text.
    std::string GetMessage() const;

    // Builds "<formatted text> (<message>)" when the result failed (LogIfFailed)
    // or always (Log); nothing is formatted for a result that succeeded. The
    // engine keeps no diagnostic log, so the line is dropped. Returns whether
    // a line was built.
    bool LogIfFailed(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The line Log writes for an already formatted text.
    std::string FormatLogLine(const char* text) const;

    // Code, kind and foreign code; the message takes no part.
    bool operator==(const KTAVResult& other) const;

private:
    void LogText(const char* text) const;

    int32_t mCode;
    int32_t mKind;
    int64_t mForeignCode;
    std::string mMessage;
};

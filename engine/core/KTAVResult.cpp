/*
 * Holds the outcome of an operation as a code, a kind and a foreign status, and turns it into
 * text. The code decides success unless it is 0; then the kind says whether the foreign status is
 * to be consulted. The text methods build on each other: a log line contains the message, which
 * falls back to the result text, which in turn uses the code's name.
 */
#include "engine/core/KTAVResult.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstdarg>
#include <cstdio>

namespace {

// One more than the longest message, for the terminating zero.
constexpr size_t kMessageBufferSize = KTAVResult::kMaxMessageLength + 1;

// Reads the caller's argument list, so the caller keeps the duty of va_start and va_end. Text that
// does not fit is cut by vsnprintf, which still terminates the buffer; a formatting error gives an
// empty string.
std::string FormatMessage(const char* format, va_list args)
{
    if (!format)
        return {};
    char buffer[kMessageBufferSize];
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0)
        return {};
    return buffer;
}

} // namespace

KTAVResult::KTAVResult(int32_t code)
    : mCode(code)
    , mKind(static_cast<int32_t>(KTAVResultKind::Engine))
    , mForeignCode(0)
{
}

KTAVResult::KTAVResult(int32_t code, const char* format, ...)
    : KTAVResult(code)
{
    va_list args;
    va_start(args, format);
    mMessage = FormatMessage(format, args);
    va_end(args);
}

KTAVResult::KTAVResult(KTAVResultKind kind, int64_t foreignCode)
    : mCode(0)
    , mKind(static_cast<int32_t>(kind))
    , mForeignCode(foreignCode)
{
}

KTAVResult::KTAVResult(KTAVResultKind kind, int64_t foreignCode, const char* format, ...)
    : KTAVResult(kind, foreignCode)
{
    va_list args;
    va_start(args, format);
    mMessage = FormatMessage(format, args);
    va_end(args);
}

bool KTAVResult::Succeeded() const
{
    // A nonzero code settles the matter whatever the kind. The unsigned cast below makes one
    // comparison cover both ends of the range: kind 0 gives -3, which becomes 4294967293 and is
    // greater than 1, so ErrCustom fails.
    if (mCode != 0)
        return mCode > 0;
    // Kinds 3 and 4 are the foreign ones.
    if (static_cast<uint32_t>(mKind - 3) > 1)
        return false;
    return mForeignCode == 0;
}

void KTAVResult::SetCode(int32_t code)
{
    // The kind must change along with the code. If a MainConcept result of status 0 kept its kind,
    // setting ErrCustom, which is also 0, would still read as success.
    mCode = code;
    mKind = static_cast<int32_t>(KTAVResultKind::Engine);
}

const char* KTAVResult::GetCodeName(int32_t code)
{
    switch (code) {
    case Ok: return "Ok";
    case OkNoDataChanged: return "OkNoDataChanged";
    case OkFileNotFound: return "OkFileNotFound";
    case OkButIncomplete: return "OkButIncomplete";
    case ErrCustom: return "ErrCustom";
    case ErrUnknown: return "ErrUnknown";
    case ErrNullPointer: return "ErrNullPointer";
    case ErrNotImplemented: return "ErrNotImplemented";
    case ErrInvalidCast: return "ErrInvalidCast";
    case ErrNotInitialized: return "ErrNotInitialized";
    case ErrInsufficientMemory: return "ErrInsufficientMemory";
    case ErrInvalidState: return "ErrInvalidState";
    case ErrInvalidParameter: return "ErrInvalidParameter";
    case ErrInvalidFormat: return "ErrInvalidFormat";
    case ErrEncoder: return "ErrEncoder";
    case ErrVideoScaler: return "ErrVideoScaler";
    case ErrNoData: return "ErrNoData";
    case ErrNotFound: return "ErrNotFound";
    case ErrConversionFailed: return "ErrConversionFailed";
    case ErrTimeOut: return "ErrTimeOut";
    case ErrCouldNotOpenFile: return "ErrCouldNotOpenFile";
    case ErrInvalidPath: return "ErrInvalidPath";
    case ErrUnknownUnit: return "ErrUnknownUnit";
    case ErrInvalidOperation: return "ErrInvalidOperation";
    }
    // Reached by a value without a case above, such as 5.
    KTAVAssertionFailed();
    return "UNKNOWN";
}

// A foreign result has code 0 and so answers "ErrCustom" here, even when its status is 0;
// GetResultText looks at the kind first for that reason.
const char* KTAVResult::GetName() const
{
    return GetCodeName(mCode);
}

std::string KTAVResult::GetResultText() const
{
    char buffer[256];
    switch (static_cast<KTAVResultKind>(mKind)) {
    case KTAVResultKind::Engine:
        std::snprintf(buffer, sizeof buffer, "KTAVResult %d: %s", mCode, GetName());
        return buffer;
    case KTAVResultKind::MainConcept:
        // Prints the low 32 bits of the status as a signed number, so 4294967295 appears as -1.
        std::snprintf(buffer, sizeof buffer, "MainConcept Result %d",
                      static_cast<int32_t>(static_cast<uint32_t>(mForeignCode)));
        return buffer;
    // A Foreign result without a message therefore has empty text, and its log line ends in " ()".
    default:
        return {};
    }
}

std::string KTAVResult::GetMessage() const
{
    return mMessage.empty() ? GetResultText() : mMessage;
}

bool KTAVResult::LogIfFailed(const char* format, ...) const
{
    if (Succeeded())
        return false;
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args);
    va_end(args);
    LogText(text.c_str());
    return true;
}

bool KTAVResult::Log(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args);
    va_end(args);
    LogText(text.c_str());
    return true;
}

// For the text "open" and a plain ErrNotFound this gives "open (KTAVResult -13: ErrNotFound)". A
// null text counts as empty.
std::string KTAVResult::FormatLogLine(const char* text) const
{
    std::string line = text ? text : "";
    line += " (";
    line += GetMessage();
    line += ")";
    return line;
}

void KTAVResult::LogText(const char* text) const
{
    // The engine keeps no diagnostic log of its own: the line is dropped.
    (void)FormatLogLine(text);
}

// SetCode keeps the foreign code, so a result that once held foreign status 5 and was then set to
// Ok differs from a fresh Ok.
bool KTAVResult::operator==(const KTAVResult& other) const
{
    return mCode == other.mCode && mKind == other.mKind && mForeignCode == other.mForeignCode;
}

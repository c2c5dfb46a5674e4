/*
 * Collected text is relayed by the destructor, with a null origin passed as an empty string.
 */
#include "portable-core/logging/CLogMessage.h"

#include <exception>

CLogMessage::CLogMessage(const CCountedPtr<CRelayLogger>& logger, int level, const char* origin)
    : mLogger(logger), mLevel(level), mOrigin(origin)
{
}

CLogMessage::~CLogMessage() noexcept(false)
{
    if (!mLogger || mText.IsEmpty())
        return;
    // An exception leaving a destructor during unwinding would end the program through
    // std::terminate.
    if (std::uncaught_exceptions() > 0) {
        try {
            mLogger->Relay(mOrigin ? mOrigin : "", mLevel, mText.GetText(), mText.GetLength());
        } catch (...) {
        }
        return;
    }
    mLogger->Relay(mOrigin ? mOrigin : "", mLevel, mText.GetText(), mText.GetLength());
}

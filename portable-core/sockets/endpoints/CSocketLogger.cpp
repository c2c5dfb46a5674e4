/*
 * Forwards reads to the input socket and writes and flushes to the output socket. Either socket
 * may be absent, and the other direction still works. The caller's own request object is passed
 * on, so the target socket reports directly into it.
 */
#include "portable-core/sockets/endpoints/CSocketLogger.h"

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

CSocketLogger::CSocketLogger(const CDataTraits& traits, const Settings& settings,
                             const CCountedPtr<CDataPushSocket>& output, const CCountedPtr<CDataPullSocket>& input)
    : CDataSocketLoggerHybrid(traits, settings), mOutput(output), mInput(input)
{
}

CSocketLogger::~CSocketLogger() = default;

Int64 CSocketLogger::DoRead(const CSocketReadRequest& request)
{
    // Without an input the request is still finished, with a state error and 0 frames, so the
    // caller gets a result.
    if (!mInput) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return mInput->Read(request);
}

Int64 CSocketLogger::DoGetFrameCount() const
{
    // A missing input has no known length, which kSequential expresses.
    return mInput ? mInput->GetFrameCount() : kSequential;
}

Int64 CSocketLogger::DoWrite(const CSocketWriteRequest& request)
{
    if (!mOutput) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return mOutput->Write(request);
}

int CSocketLogger::DoFlush(bool final)
{
    if (!mOutput)
        return kSocketStateError;
    mOutput->Flush(final);
    return 0;
}

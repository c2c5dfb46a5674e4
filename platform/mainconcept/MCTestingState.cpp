/*
 * Keeps the process-wide scripts, logs and backend choice that tests and backends share. Scripts
 * go in through the MCTesting setters and are read through MCTestingState; logs travel the other
 * way, changed through the Log functions and read by the MCTesting getters. One mutex guards
 * scripts and logs, and readers receive copies, so later changes do not reach them.
 */
#include "platform/mainconcept/MCTestingState.h"

#include <atomic>
#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    MCTesting::H264Script h264;
    MCTesting::AacDecoderScript aacDecoder;
    MCTesting::AacEncoderScript aacEncoder;
    MCTesting::H264Log h264Log;
    MCTesting::AacDecoderLog aacDecoderLog;
    MCTesting::AacEncoderLog aacEncoderLog;
};

State& GetState()
{
    // Created on first use and never deleted, so it can still be used while other static objects
    // are destroyed at exit.
    static State* state = new State;
    return *state;
}

// Kept outside State so that it can be read without taking the mutex.
std::atomic<MCTesting::Backend> gBackend{MCTesting::Backend::LibAVCodec};

} // namespace

namespace MCTesting {

void SetBackend(Backend backend) { gBackend.store(backend); }
Backend GetBackend() { return gBackend.load(); }

void SetH264Script(const H264Script& script)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().h264 = script;
}

void SetAacDecoderScript(const AacDecoderScript& script)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().aacDecoder = script;
}

void SetAacEncoderScript(const AacEncoderScript& script)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().aacEncoder = script;
}

H264Log GetH264Log()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    // The copy is made before the lock is released.
    return GetState().h264Log;
}

AacDecoderLog GetAacDecoderLog()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().aacDecoderLog;
}

AacEncoderLog GetAacEncoderLog()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().aacEncoderLog;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    // Scripts and logs are cleared under a single lock, so no reader finds some reset and others
    // not. GetBackend takes no lock and may see its change at another moment.
    State& state = GetState();
    state.h264 = {};
    state.aacDecoder = {};
    state.aacEncoder = {};
    state.h264Log = {};
    state.aacDecoderLog = {};
    state.aacEncoderLog = {};
    gBackend.store(Backend::LibAVCodec);
}

} // namespace MCTesting

namespace MCTestingState {

MCTesting::H264Script H264Script()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().h264;
}

MCTesting::AacDecoderScript AacDecoderScript()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().aacDecoder;
}

MCTesting::AacEncoderScript AacEncoderScript()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().aacEncoder;
}

// The callback runs with the mutex held. It must not call a function here that locks it again, as
// std::mutex is not recursive.
void LogH264(const std::function<void(MCTesting::H264Log&)>& change)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    change(GetState().h264Log);
}

void LogAacDecoder(const std::function<void(MCTesting::AacDecoderLog&)>& change)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    change(GetState().aacDecoderLog);
}

void LogAacEncoder(const std::function<void(MCTesting::AacEncoderLog&)>& change)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    change(GetState().aacEncoderLog);
}

} // namespace MCTestingState

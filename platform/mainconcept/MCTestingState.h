#pragma once

#include "platform/mainconcept/testing/MCTesting.h"

#include <functional>

// The stand-in's shared test state, read by the backends.
namespace MCTestingState {

MCTesting::H264Script H264Script();
MCTesting::AacDecoderScript AacDecoderScript();
MCTesting::AacEncoderScript AacEncoderScript();
void LogH264(const std::function<void(MCTesting::H264Log&)>& change);
void LogAacDecoder(const std::function<void(MCTesting::AacDecoderLog&)>& change);
void LogAacEncoder(const std::function<void(MCTesting::AacEncoderLog&)>& change);

} // namespace MCTestingState

#pragma once

#include <memory>

#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/CSampleFunnel.h"

// What the two converter sockets share: the check of their format and step,
// and the rebuild of the funnel and its staging block for an inner socket.
namespace converter_stages {

// Throws kSocketParameterError for a format no funnel serves or a step
// below 1 frame (or too many samples for one funnel call).
void CheckFormatAndStep(const CSampleType& format, const Int64& step, int channels);

bool IsConvertible(const CSampleType& format);

// Makes the funnel from source to destination when the formats differ or a
// filter is set, and sizes the staging block to the step in the inner
// socket's frames (to 0 frames without a funnel).
void Rebuild(std::unique_ptr<CSampleFunnel>& converter, CFrameBlock& staging, const CSampleType& source,
             const CSampleType& destination, int channels, const CCountedPtr<CSampleFunnel::Filter>& filter,
             const Int64& step, const CDataTraits& innerTraits);

CFramePointer Advanced(const CFramePointer& frames, const Int64& count);

}  // namespace converter_stages

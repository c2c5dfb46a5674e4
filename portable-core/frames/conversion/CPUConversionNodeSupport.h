#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"

// What the CPU nodes share: reading frames as CPU frames, the run's logger
// and CPU device, the alignment test and the CPU image converter.
namespace CPUConversionNodeSupport {

constexpr AFResult kInvalidPointer = static_cast<AFResult>(0x80004003);
constexpr AFResult kUnfitTraits = static_cast<AFResult>(0x80004005);

// The frame as a CPU frame, or null.
CCountedPtr<CMemoryBufferFrame> AsMemoryFrame(const CAbstractFramePtr& frame);
const CRelayLoggerPtr& LoggerOf(const CAbstractFrameConversionRunState& state);
// Logs a failure of a node's Perform at the line given and answers it.
AFResult Fail(AFResult hr, const CAbstractFrameConversionRunState& state, int line);
// The device set's CPU device on the shared CPU adapter, or null.
CMemoryBufferDevicePtr GetCPUDevice(const CAbstractFrameConversionRunState& state);
// Every plane pointer a multiple of 16 (null counts as aligned).
bool ArePlanesAligned(const CImageBufferSpec& spec);
// Whether a byte of a's planes is also one of b's (planes as the traits
// size them); true when a size cannot be told.
bool PlanesOverlap(const CImageBufferSpec& a, const CImageBufferSpec& b);
// Runs the CPU image converter; false when it refuses or fails.
bool ConvertPixels(const CAbstractFrameConversionRunState& state, const CImageBufferSpec& source,
                   const CImageBufferSpec& destination, const CImageConversionOptions& options);

} // namespace CPUConversionNodeSupport

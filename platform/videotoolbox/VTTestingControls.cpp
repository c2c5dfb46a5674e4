/*
 * Passes the free-function test controls through to the one process-wide VTTestingState, which
 * does the locking and holds the data. Nothing is stored here.
 */
#include "platform/videotoolbox/VTTestingState.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

void VTTestingSetBackend(VTTestingBackend backend)
{
    VTTestingState::Get().SetBackend(backend);
}

void VTTestingSetEncoderScript(const VTTestingEncoderScript& script)
{
    VTTestingState::Get().SetEncoderScript(script);
}

void VTTestingSetDecoderScript(const VTTestingDecoderScript& script)
{
    VTTestingState::Get().SetDecoderScript(script);
}

void VTTestingSetHandlerGateClosed(bool closed)
{
    VTTestingState::Get().SetGateClosed(closed);
}

VTTestingCompressionRecord VTTestingGetLastCompressionSession()
{
    // The record comes back by value, so a session that goes on working does not change the copy
    // the test holds.
    return VTTestingState::Get().GetCompression();
}

CFTypeRef VTTestingCopyLastCompressionProperty(CFStringRef key)
{
    return VTTestingState::Get().CopyCompressionProperty(key);
}

VTTestingDecompressionRecord VTTestingGetLastDecompressionSession()
{
    return VTTestingState::Get().GetDecompression();
}

int VTTestingSessionsMade()
{
    return VTTestingState::Get().GetMade();
}

int VTTestingSessionsAlive()
{
    return VTTestingState::Get().GetAlive();
}

/*
 * Keeps what tests set for the sessions and what the sessions report back, guarded by one mutex
 * except for the atomic session counts. A session gets a number from BeginCompression or
 * BeginDecompression and passes it with its later records; once a newer session of that kind
 * exists, the old number is ignored. Worker threads also wait here while the handler gate is
 * closed.
 */
#include "platform/videotoolbox/VTTestingState.h"

#include <algorithm>

VTTestingState& VTTestingState::Get()
{
    // The object is never deleted, so a session thread still running during static destruction
    // finds a live mutex.
    static VTTestingState* const sState = new VTTestingState();
    return *sState;
}

void VTTestingState::Reset()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mBackend = VTTestingBackend::Libavcodec;
        mEncoderScript = VTTestingEncoderScript();
        mDecoderScript = VTTestingDecoderScript();
        // Session numbers start at 1, so 0 matches none of them. mNextSession keeps counting: a
        // session numbered 3 before the reset cannot write into the record of the next one,
        // numbered 4.
        mCompressionSession = 0;
        mCompression = VTTestingCompressionRecord();
        if (mCompressionProperties != nullptr)
            CFRelease(mCompressionProperties);
        mCompressionProperties = nullptr;
        mDecompressionSession = 0;
        mDecompression = VTTestingDecompressionRecord();
        // mAlive stays as it is, because sessions still living will yet decrement it and would
        // take a zeroed count below 0.
        mMade.store(0);
    }
    // Called after the lock's scope ends, since SetGateClosed takes the same non-recursive mutex
    // and would deadlock inside it.
    SetGateClosed(false);
}

VTTestingBackend VTTestingState::GetBackend()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBackend;
}

void VTTestingState::SetBackend(VTTestingBackend backend)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBackend = backend;
}

VTTestingEncoderScript VTTestingState::GetEncoderScript()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEncoderScript;
}

void VTTestingState::SetEncoderScript(const VTTestingEncoderScript& script)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEncoderScript = script;
}

VTTestingDecoderScript VTTestingState::GetDecoderScript()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDecoderScript;
}

void VTTestingState::SetDecoderScript(const VTTestingDecoderScript& script)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDecoderScript = script;
}

void VTTestingState::SetGateClosed(bool closed)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mGateClosed = closed;
    mGateChanged.notify_all();
}

void VTTestingState::WaitAtHandlerGate()
{
    std::unique_lock<std::mutex> lock(mMutex);
    // The wait gives up the mutex while it blocks, so a held-back worker does not keep tests from
    // reading records or opening the gate.
    mGateChanged.wait(lock, [this] { return !mGateClosed; });
}

uint64_t VTTestingState::BeginCompression(const VTTestingCompressionRecord& record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Both kinds of session draw from one counter. If compression gets 1, decompression 2 and the
    // next compression 3, records from session 1 are dropped while session 2 still writes its own.
    mCompressionSession = mNextSession++;
    mCompression = record;
    if (mCompressionProperties != nullptr)
        CFRelease(mCompressionProperties);
    mCompressionProperties = nullptr;
    return mCompressionSession;
}

void VTTestingState::RecordCompressionProperty(uint64_t session, CFStringRef key, CFTypeRef value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (session != mCompressionSession)
        return;
    // A key set twice is listed twice here, while the dictionary below holds just its latest
    // value.
    mCompression.propertiesSet.push_back(Text(key));
    if (mCompressionProperties == nullptr)
        mCompressionProperties = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(mCompressionProperties, key, value);
}

CFTypeRef VTTestingState::CopyCompressionProperty(CFStringRef key)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCompressionProperties == nullptr)
        return nullptr;
    CFTypeRef value = CFDictionaryGetValue(mCompressionProperties, key);
    // Retained while the mutex is still held, because a new session or a reset may release the
    // dictionary and its values right afterwards.
    return value != nullptr ? CFRetain(value) : nullptr;
}

std::string VTTestingState::Text(CFStringRef string)
{
    if (string == nullptr)
        return std::string();
    char text[512] = {};
    // The buffer must also hold the terminator, so a text of more than 511 UTF-8 bytes comes back
    // empty rather than cut short.
    if (!CFStringGetCString(string, text, sizeof text, kCFStringEncodingUTF8))
        return std::string();
    return text;
}

void VTTestingState::RecordCompressionFrame(uint64_t session)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (session == mCompressionSession)
        ++mCompression.framesSubmitted;
}

VTTestingCompressionRecord VTTestingState::GetCompression()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompression;
}

uint64_t VTTestingState::GetLastCompressionSession()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCompressionSession;
}

uint64_t VTTestingState::BeginDecompression(const VTTestingDecompressionRecord& record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDecompressionSession = mNextSession++;
    mDecompression = record;
    return mDecompressionSession;
}

void VTTestingState::RecordDecompressionSample(uint64_t session, const VTTestingDecodedSample& sample)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (session == mDecompressionSession)
        mDecompression.samples.push_back(sample);
}

VTTestingDecompressionRecord VTTestingState::GetDecompression()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDecompression;
}

void VTTestingState::RecordCompressionPixels(uint64_t session, CVPixelBufferRef pixels)
{
    std::vector<std::vector<uint8_t>> planes;
    CVPixelBufferLockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
    const size_t count = CVPixelBufferGetPlaneCount(pixels);
    const OSType format = CVPixelBufferGetPixelFormatType(pixels);
    const size_t packedBytes = format == kCVPixelFormatType_32BGRA ? 4 : 2;
    // A packed buffer reports 0 planes; the maximum makes the loop run once for it.
    for (size_t plane = 0; plane < std::max<size_t>(1, count); ++plane) {
        const bool planar = count > 0;
        const size_t rows = planar ? CVPixelBufferGetHeightOfPlane(pixels, plane) : CVPixelBufferGetHeight(pixels);
        const size_t bytesPerRow =
            planar ? CVPixelBufferGetBytesPerRowOfPlane(pixels, plane) : CVPixelBufferGetBytesPerRow(pixels);
        // Row width in bytes: plane 0 counts one byte per pixel, later planes two for interleaved
        // chroma. A luma plane 64 wide and a chroma plane 32 wide both give 64.
        const size_t width = planar ? CVPixelBufferGetWidthOfPlane(pixels, plane) * (plane == 0 ? 1 : 2)
                                    : CVPixelBufferGetWidth(pixels) * packedBytes;
        const auto* base = static_cast<const uint8_t*>(planar ? CVPixelBufferGetBaseAddressOfPlane(pixels, plane)
                                                              : CVPixelBufferGetBaseAddress(pixels));
        std::vector<uint8_t> bytes;
        // Row padding is left out: 60 picture bytes in a 64-byte row add 60. A null base address
        // leaves the plane empty.
        for (size_t row = 0; base != nullptr && row < rows; ++row)
            bytes.insert(bytes.end(), base + row * bytesPerRow, base + row * bytesPerRow + std::min(width, bytesPerRow));
        planes.push_back(std::move(bytes));
    }
    CVPixelBufferUnlockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
    // The mutex is taken only after the copying, so a large frame does not hold up other users of
    // the state.
    std::lock_guard<std::mutex> lock(mMutex);
    if (session != mCompressionSession)
        return;
    mCompression.lastFramePlanes = std::move(planes);
    mCompression.lastFramePixelBuffer = pixels;
}

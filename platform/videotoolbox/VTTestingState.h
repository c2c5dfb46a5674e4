#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

// What the test controls set and what the sessions record for them, read
// by the sessions when they are made and while they work.
class VTTestingState {
public:
    // The text of a string; empty for null.
    static std::string Text(CFStringRef string);

    static VTTestingState& Get();

    void Reset();

    VTTestingBackend GetBackend();
    void SetBackend(VTTestingBackend backend);
    VTTestingEncoderScript GetEncoderScript();
    void SetEncoderScript(const VTTestingEncoderScript& script);
    VTTestingDecoderScript GetDecoderScript();
    void SetDecoderScript(const VTTestingDecoderScript& script);

    void SetGateClosed(bool closed);
    void WaitAtHandlerGate();

    // The records: replaced when a session is made, added to while it works.
    // Each session writes its record only while it is the last one made.
    uint64_t BeginCompression(const VTTestingCompressionRecord& record);
    void RecordCompressionProperty(uint64_t session, CFStringRef key, CFTypeRef value);
    CFTypeRef CopyCompressionProperty(CFStringRef key);
    void RecordCompressionFrame(uint64_t session);
    // The pixels of a frame a scripted session was given.
    void RecordCompressionPixels(uint64_t session, CVPixelBufferRef pixels);
    VTTestingCompressionRecord GetCompression();
    uint64_t BeginDecompression(const VTTestingDecompressionRecord& record);
    void RecordDecompressionSample(uint64_t session, const VTTestingDecodedSample& sample);
    VTTestingDecompressionRecord GetDecompression();
    uint64_t GetLastCompressionSession();

    void SessionMade() { ++mMade; ++mAlive; }
    void SessionGone() { --mAlive; }
    int GetMade() const { return mMade.load(); }
    int GetAlive() const { return mAlive.load(); }

private:
    std::mutex mMutex;
    std::condition_variable mGateChanged;
    bool mGateClosed = false;
    VTTestingBackend mBackend = VTTestingBackend::Libavcodec;
    VTTestingEncoderScript mEncoderScript;
    VTTestingDecoderScript mDecoderScript;
    uint64_t mNextSession = 1;
    uint64_t mCompressionSession = 0;
    VTTestingCompressionRecord mCompression;
    CFMutableDictionaryRef mCompressionProperties = nullptr;
    uint64_t mDecompressionSession = 0;
    VTTestingDecompressionRecord mDecompression;
    std::atomic<int> mMade{0};
    std::atomic<int> mAlive{0};
};

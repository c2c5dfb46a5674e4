#pragma once

#include "platform/iokit/IOUSBSimulatedReceiverInput.h"
#include "platform/iokit/IOUSBSimulatedSorrelBoard.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class IOUSBSimulatedDevice;

// A whole simulated Sorrel capture device on the bus: the generation-4
// board (product 118) at SuperSpeed with its chips, an HDMI input of
// 1920 x 1080 progressive at 59.94 with 48 kHz stereo sound, and the
// isochronous stream the board sends for it: colour bars with a marker that
// moves 8 pixels a frame, and a 1 kHz tone. The device makes its stream on
// its own clock, which follows the bus frame counter (offset by
// SetClockOffsetPPM), and sends what it has made in whole packets of the
// selected alternate setting's size. Each whole second of that clock is
// marked in both picture and sound: the first frame that starts in the
// second carries a white square (kSecondMark*), and from the same instant
// the tone sounds at half its amplitude for kSecondMarkSamples samples. The
// device leaves the bus when this object goes.
class IOUSBSimulatedSorrelDevice {
public:
    struct Options {
        uint16_t vendorID = 0;
        uint32_t locationID = 0x01100000;
        // 3 SuperSpeed; 2 and below cannot stream.
        uint8_t speed = 3;
        IOUSBSimulatedSorrelBoardKind kind = IOUSBSimulatedSorrelBoardKind::Generation4;
        // Pace the bus in real time; tests may step it by hand instead.
        bool realTime = true;
    };
    static constexpr int32_t kMarkerWidth = 64;
    static constexpr int32_t kMarkerStep = 8;
    static constexpr double kToneHz = 1000.0;
    static constexpr int16_t kToneAmplitude = 8000;
    static constexpr int32_t kAudioRate = 48000;
    // The white square of a second's first frame, in pixels of the picture.
    static constexpr int32_t kSecondMarkSize = 64;
    static constexpr int32_t kSecondMarkTop = 64;
    static constexpr int32_t kSecondMarkRightMargin = 64;
    // 10 ms of the tone at half amplitude (its level and pitch over a second
    // hardly change).
    static constexpr int32_t kSecondMarkSamples = 480;

    explicit IOUSBSimulatedSorrelDevice(const Options& options);
    ~IOUSBSimulatedSorrelDevice();
    IOUSBSimulatedSorrelDevice(const IOUSBSimulatedSorrelDevice&) = delete;
    IOUSBSimulatedSorrelDevice& operator=(const IOUSBSimulatedSorrelDevice&) = delete;

    uint64_t GetEntryID() const { return mEntryID; }
    uint16_t GetVendorID() const { return mBoard.vendorID; }
    uint16_t GetProductID() const { return mBoard.productID; }
    uint32_t GetLocationID() const { return mLocationID; }
    IOUSBSimulatedSorrelFabric& GetFabric() { return *mFabric; }
    // Null once unplugged.
    std::shared_ptr<IOUSBSimulatedDevice> GetDevice() const;

    // The signal at the HDMI input; the stream follows it.
    void SetInput(const IOUSBSimulatedReceiverInput& input);
    // No signal: the stream carries nothing.
    void DropInput();
    // The device's clock runs this many millionths fast (or slow, when
    // negative) against the bus: the picture and sound rates follow it.
    void SetClockOffsetPPM(double ppm);
    // Test controls of the stream, from the device's next frame on: the pipe
    // delivers nothing for that long of the device's clock (what the device
    // makes meanwhile is lost, as when a host stops reading); the next count
    // pictures go out as their sound alone; the next count blocks of 1024
    // sound frames are left out while the pictures go on.
    void StallDelivery(double seconds);
    void LeaveOutPictures(int32_t count);
    void LeaveOutSoundBlocks(int32_t count);
    // The same at chosen seconds of the device's clock, from a text such as
    // "stall:1.0@10,pictures:2@20,blocks:5@30"; false (nothing scheduled)
    // when it does not parse.
    bool ScheduleDisturbances(const char* text);
    // Another program holds the device: an exclusive open fails.
    void SetHeldByOtherClient(bool held);
    // Pending reads end aborted and the registry loses the device.
    void Unplug();
    bool IsPlugged() const;

    static constexpr const char* kEnvironmentVariable = "PONTARO_USB_SIM";
    static constexpr const char* kClockOffsetVariable = "PONTARO_USB_SIM_PPM";
    static constexpr const char* kDisturbanceVariable = "PONTARO_USB_SIM_DISTURB";
    // Plugs the one device the bus presents to the engine, once per process
    // and for its whole life, unless PONTARO_USB_SIM is "none" (any other
    // value is reported, and the device presented). True when
    // the device is on the bus. PONTARO_USB_SIM_PPM, when set, offsets its
    // clock (SetClockOffsetPPM); PONTARO_USB_SIM_DISTURB schedules test
    // disturbances (ScheduleDisturbances).
    static bool PresentDefaultDevice(uint16_t makerVendorID);

    static IOUSBSimulatedReceiverInput Input1080p5994();
    // One YUY2 line of the picture of frame (0, 1, ...): colour bars (BT.709
    // above 576 lines, else BT.601), the lowest quarter a grey ramp, the
    // marker and, on a second's first frame, the white square over it.
    static void DrawLine(uint64_t frame, int32_t row, int32_t width, int32_t height, uint8_t* line,
                         bool secondMark = false);
    // Sample n (both channels) of the tone, at half amplitude in a mark.
    static int16_t ToneSample(uint64_t n, bool marked = false);
    // Whether frame n of a stream at frameRate starts a whole second.
    static bool StartsSecond(uint64_t frame, double frameRate);

private:
    // The geometry of the current input's stream.
    struct StreamShape {
        int32_t width = 0;
        int32_t fieldLines = 0;
        int32_t fields = 1;
        int32_t blanking = 0;
        int64_t linesPerFrame = 0;
        double frameRate = 0.0;
        double lineRate = 0.0;
    };
    uint32_t Send(uint8_t* data, uint32_t capacity, uint64_t busFrame);
    StreamShape Shape() const;
    // Appends the packets of the stream's line (counted from the start of
    // the stream) and the audio owed up to its end.
    void AppendLine(const StreamShape& shape, int64_t line);
    void RestartStream();

    IOUSBSimulatedSorrelBoard mBoard;
    uint32_t mLocationID = 0;
    uint64_t mEntryID = 0;
    bool mRealTime = true;
    mutable std::mutex mDeviceMutex;
    std::shared_ptr<IOUSBSimulatedDevice> mDevice;
    std::unique_ptr<IOUSBSimulatedSorrelFabric> mFabric;

    // The stream, made line by line as the device's clock passes them and
    // kept until the pipe takes it.
    std::mutex mStreamMutex;
    bool mHasInput = true;
    IOUSBSimulatedReceiverInput mInput;
    double mClockOffsetPPM = 0.0;
    double mNextClockOffsetPPM = 0.0;
    // The stream not yet sent, as pieces in order: each its own bytes (the
    // packet headers and the sound, kept in mPendingBytes) followed by a
    // picture line, shared with the line's kind, so that a line's bytes are
    // copied once, into the read.
    struct Piece {
        uint32_t ownBytes = 0;
        std::shared_ptr<const std::vector<uint8_t>> line;
    };
    void AppendOwn(const uint8_t* bytes, size_t count);
    void AppendShared(const std::shared_ptr<const std::vector<uint8_t>>& line);
    void ClearPending();
    std::deque<Piece> mPieces;
    std::vector<uint8_t> mPendingBytes;
    size_t mPendingBytesOffset = 0;
    // Bytes of the first piece already sent, and all bytes waiting.
    size_t mPieceOffset = 0;
    size_t mPendingSize = 0;
    // The device's clock: seconds since the stream started (the first
    // packet asked for) at a bus frame, and the rate since then.
    bool mStreamStarted = false;
    uint64_t mBaseBusFrame = 0;
    double mBaseSeconds = 0.0;
    // The frame being made is sent as its sound alone (the pipe is behind).
    bool mSkippingFrame = false;
    // Where the sound's current second mark starts.
    uint64_t mMarkStart = 0;
    bool mMarking = false;
    // Lines made since the stream started, and sound frames.
    int64_t mLinesMade = 0;
    uint64_t mSamplesMade = 0;
    std::shared_ptr<std::vector<uint8_t>> mBlankLine;
    // The picture's lines of the frame being made: a frame has at most four
    // kinds (bars or ramp, with or without the second mark), so each is
    // drawn once a frame and sent for its rows (a kind still waiting to be
    // sent from an earlier frame keeps its bytes; the new frame draws anew).
    int64_t mLinesFrame = -1;
    std::array<std::shared_ptr<std::vector<uint8_t>>, 4> mLines;
    std::array<bool, 4> mLineDrawn{};
    // Test disturbances: delivery stalled until this second of the device's
    // clock, pictures and sound frames still to leave out, and those
    // scheduled for later (kind, amount, second), in time order.
    struct Disturbance {
        char kind = 0;
        double amount = 0.0;
        double at = 0.0;
    };
    void ApplyDisturbance(const Disturbance& disturbance, double now);
    double mStallUntil = -1.0;
    double mStallFor = 0.0;
    int32_t mPicturesToLeaveOut = 0;
    uint64_t mSoundToLeaveOut = 0;
    std::vector<Disturbance> mScheduled;
};

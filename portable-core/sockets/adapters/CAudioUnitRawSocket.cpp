/*
 * Runs an AudioUnit as a pull source. DoRead renders it slice by slice; to get its input the unit
 * calls back into DoCallback, which fills the unit's buffers from mDeinterleaver and queues
 * sideband entries in mPending for DoRead to hand out. With no output channels, Construct starts
 * the unit and its device thread drives DoCallback instead. mBase and mRendered track the output
 * position, while mInputOffset and mNextSampleTime tie the unit's sample times to input positions,
 * so a seek has to set them all together.
 */
#include "portable-core/sockets/adapters/CAudioUnitRawSocket.h"

#include <algorithm>
#include <cstring>

#include "platform/corefoundation/CFString.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

constexpr const char* kCallbackOrigin =
    "OSStatus CAudioUnitRawSocket::DoCallback(AudioUnitRenderActionFlags *, const AudioTimeStamp *, unsigned int, "
    "unsigned int, AudioBufferList *)";
// Slice wanted when the caller passes none, and the frame step handed to the adapters and
// deinterleavers.
constexpr Int64 kStep = 4096;
// Bounds the pointer arrays that DoRead and DoCallback keep on the stack; both refuse more
// channels than this.
constexpr int kMaxChannels = 64;

// Set by the first callback in the process that starts a flow.
std::atomic<bool> gFlowStarted{false};

void ThrowIfStatus(OSStatus status)
{
    if (status != 0)
        NoxThrowIfFailed(status);
}

// A frame holds one float per channel, so a block of slice frames can be cut into one plane per
// channel. Without output channels the frame size is still 4, not 0.
CDataTraits PlaneTraits(int channels)
{
    CDataTraits traits;
    traits.mFrameSize = 4 * std::max(channels, 1);
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

} // namespace

CAudioUnitRawSocket::CAudioUnitRawSocket(const CCountedPtr<CSoundPullSocket>& input, const CSoundTraits& outputTraits,
                                         AudioComponent component, int inputChannels, Int64* sliceFrames,
                                         float factor)
    : CSoundPullSocket(outputTraits), mComponent(component), mFactor(factor),
      mPlanes(PlaneTraits(outputTraits.GetChannelCount()), 0, false)
{
    if (GetChannelCount() > 0 && GetSampleType() != 6)
        NoxThrowIfFailed(kSocketParameterError);
    AudioComponentDescription description{};
    CFStringRef name = nullptr;
    // The name is optional: if the unit has none, or it does not fit into mName, construction goes
    // on with an empty name.
    if (AudioComponentGetDescription(component, &description) == 0 && AudioComponentCopyName(component, &name) == 0 &&
        name) {
        if (!CFStringGetCString(name, mName, sizeof(mName), CFStringGetSystemEncoding()))
            mName[0] = '\0';
    }
    if (name)
        CFRelease(name);
    ThrowIfStatus(AudioComponentInstanceNew(component, &mUnit));
    // The destructor does not run for an object whose constructor throws, so the unit has to be
    // disposed of here.
    try {
        Construct(input, inputChannels, sliceFrames);
    } catch (...) {
        AudioComponentInstanceDispose(mUnit);
        mUnit = nullptr;
        throw;
    }
}

// The order of steps matters: the stream formats are set before AudioUnitInitialize, and an output
// unit is started last, because its device thread may call DoCallback at once and that needs
// mInput and mDeinterleaver in place.
void CAudioUnitRawSocket::Construct(const CCountedPtr<CSoundPullSocket>& input, int inputChannels,
                                    Int64* sliceFrames)
{
    const int outputChannels = GetChannelCount();
    const int channels = NegotiateInputChannels(
        inputChannels > 0 ? inputChannels : (input ? input->GetChannelCount() : 0));
    if (channels > 0) {
        const AudioStreamBasicDescription format =
            CSoundTraits(6, channels, GetSampleRate()).ToAudioStreamBasicDescription(false);
        ThrowIfStatus(AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                           sizeof(format)));
    }
    if (outputChannels > 0) {
        const AudioStreamBasicDescription format =
            CSoundTraits(6, outputChannels, GetSampleRate()).ToAudioStreamBasicDescription(false);
        ThrowIfStatus(AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                           &format, sizeof(format)));
    }
    // The slice is only ever lowered to the unit's maximum: 4096 wanted with a maximum of 1156
    // grants 1156. If the unit does not report a maximum, the wanted slice stands.
    Int64 slice = sliceFrames ? *sliceFrames : kStep;
    UInt32 largest = 0;
    UInt32 size = sizeof(largest);
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &largest,
                             &size) == 0 &&
        static_cast<Int64>(largest) < slice)
        slice = largest;
    if (sliceFrames)
        *sliceFrames = slice;
    if (input) {
        mInput = Adapt(input, channels);
        mDeinterleaver = CCountedPtr<CSoundChannelDeinterleaver>(new CSoundChannelDeinterleaver(mInput, kStep));
        const AURenderCallbackStruct callback{&CAudioUnitRawSocket::RenderCallback, this};
        ThrowIfStatus(AudioUnitSetProperty(mUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                           &callback, sizeof(callback)));
    }
    if (outputChannels > 0)
        mInterleaver = CCountedPtr<CSoundChannelInterleaver>(new CSoundChannelInterleaver(*this));
    // The size is set again because the earlier property call may have changed it. A unit that
    // reports no latency counts as having none.
    size = sizeof(mLatency);
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &mLatency, &size) != 0)
        mLatency = 0.0;
    ThrowIfStatus(AudioUnitInitialize(mUnit));
    ThrowIfStatus(mPlanes.Resize(std::max<Int64>(slice, 0), false, nullptr, true));
    const int buffers = std::clamp(outputChannels, 1, kMaxChannels);
    // AudioBufferList already contains one AudioBuffer, so this leaves one to spare. DoRead
    // refuses sockets above kMaxChannels, so the clamp never leaves its list short.
    mListStorage.assign(sizeof(AudioBufferList) + buffers * sizeof(AudioBuffer), 0);
    if (outputChannels == 0) {
        ThrowIfStatus(AudioOutputUnitStart(mUnit));
        mOutputRunning.store(true);
    }
}

int CAudioUnitRawSocket::NegotiateInputChannels(int wanted) const
{
    const int out = GetChannelCount();
    int channels = wanted;
    AUChannelInfo pairs[16];
    UInt32 size = sizeof(pairs);
    const bool readable = AudioUnitGetProperty(mUnit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global,
                                               0, pairs, &size) == 0;
    const int count = readable ? static_cast<int>(std::min<UInt32>(size, sizeof(pairs)) / sizeof(AUChannelInfo)) : 0;
    // A unit that lists no channel pairs is taken to need equal counts, so the input takes the
    // output's count when both sides have channels.
    if (count < 1) {
        if (channels > 0 && out > 0)
            channels = out;
        return channels;
    }
    bool accepted = false;
    int largestIn = -1;
    bool remembered = false;
    for (int i = 0; i < count && !accepted; ++i) {
        const int in = pairs[i].inChannels;
        const int o = pairs[i].outChannels;
        // Two negative counts are wildcards. Different ones, such as -1 and -2, take any
        // combination; equal ones, such as -1 and -1, take any count that is the same on both
        // sides, so the input is switched to the output's count.
        if (in < 0 && o < 0) {
            if (in != o) {
                accepted = true;
            } else if (channels > 0 && out > 0) {
                channels = out;
                accepted = true;
            }
        } else if (o < 0 || o == out) {
            if (channels > 0 && (in < 0 || in == channels)) {
                accepted = true;
            } else if (!remembered || in > largestIn) {
                // Remembered in case no pair fits as wanted. With 2 channels wanted, 2 out and the
                // pairs 1 in/2 out and 4 in/2 out, neither is accepted and 4 is returned; Adapt
                // then converts the input to 4 channels.
                largestIn = in;
                remembered = true;
            }
        }
    }
    if (!accepted && channels > 0) {
        channels = remembered ? largestIn : 0;
        if (channels < 1)
            NoxThrowIfFailed(kAudioUnitErr_FormatNotSupported);
    }
    return channels;
}

CCountedPtr<CSoundPullSocket> CAudioUnitRawSocket::Adapt(const CCountedPtr<CSoundPullSocket>& input,
                                                         int channels) const
{
    CCountedPtr<CSoundPullSocket> adapted =
        input->CreateAdapter(CSoundTraits(6, channels, GetSampleRate()), CResamplingQuality{}, kStep);
    if (!adapted)
        NoxThrowIfFailed(kSocketParameterError);
    return adapted;
}

CAudioUnitRawSocket::~CAudioUnitRawSocket()
{
    // The unit goes first: its callback reads mInput and mDeinterleaver, which may only be
    // released once it can no longer run.
    if (mUnit) {
        if (GetChannelCount() == 0)
            AudioOutputUnitStop(mUnit);
        mOutputRunning.store(false);
        AudioUnitUninitialize(mUnit);
        AudioComponentInstanceDispose(mUnit);
    }
    mPending.Clear();
    mInterleaver.reset();
    mDeinterleaver.reset();
    mInput.reset();
}

Int64 CAudioUnitRawSocket::DoRead(const CSocketReadRequest& request)
{
    const int channels = GetChannelCount();
    if (channels < 1 || channels > kMaxChannels) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    // A read that continues at the end of the last one leaves the unit alone. Any other position
    // resets it, so that no state from the old place sounds on, and restarts its sample time at 0;
    // mBase keeps the output position that time 0 stands for.
    if (request.mPosition != kSequential && request.mPosition != mBase + mRendered) {
        const OSStatus status = AudioUnitReset(mUnit, kAudioUnitScope_Global, 0);
        if (status < 0) {
            request.SetResult(status, 0, false);
            return request.Finish();
        }
        mBase = request.mPosition;
        // The input position that goes with the new output position: at a factor of 2, a seek to
        // 1000 makes the next callback start at input frame 500.
        mInputOffset = static_cast<Int64>(static_cast<double>(mBase) / static_cast<double>(mFactor));
        mNextSampleTime = 0;
        mRendered = 0;
        mPending.Clear();
        mPending.SetCursor(mBase);
    }
    const Int64 slice = mPlanes.mCount;
    auto* list = reinterpret_cast<AudioBufferList*>(mListStorage.data());
    auto* planes = static_cast<float*>(mPlanes.mData);
    void* planePointers[kMaxChannels];
    // Planes lie a full slice apart even when fewer frames are rendered: with a slice of 512,
    // channel 1 starts at float 512.
    for (int c = 0; c < channels; ++c)
        planePointers[c] = planes + static_cast<size_t>(c) * static_cast<size_t>(slice);
    Int64 done = 0;
    int32_t failure = 0;
    // A unit that grants no slice frames would never end the loop.
    while (done < request.mRequested && slice > 0) {
        // The last round may be shorter: 1000 frames with a slice of 512 go as 512 and 488, the
        // latter with 1952 bytes per buffer.
        const Int64 n = std::min(slice, request.mRequested - done);
        list->mNumberBuffers = static_cast<UInt32>(channels);
        for (int c = 0; c < channels; ++c)
            list->mBuffers[c] = AudioBuffer{1, static_cast<UInt32>(n * 4), planePointers[c]};
        AudioTimeStamp stamp;
        stamp.mSampleTime = static_cast<double>(mRendered);
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        const OSStatus status = AudioUnitRender(mUnit, nullptr, &stamp, 0, static_cast<UInt32>(n), list);
        if (status != 0) {
            failure = status;
            break;
        }
        // A buffer without memory takes the frames' count but not their data.
        if (request.mBuffer.mData) {
            CFramePointer out = request.mBuffer;
            out.mData = static_cast<char*>(out.mData) + done * request.mBuffer.mFrameSize;
            mInterleaver->Interleave(out, planePointers, n);
        }
        if (request.mSidebandList)
            mPending.TakeNext(*request.mSidebandList, n);
        else
            mPending.TakeNext(request.mSidebands, n);
        mRendered += n;
        done += n;
    }
    if (failure != 0)
        request.SetResult(failure, done, false);
    request.SetResult(0, done, false);
    return request.Finish();
}

bool CAudioUnitRawSocket::HasFlowStarted()
{
    return gFlowStarted.load();
}

Int64 CAudioUnitRawSocket::DoGetFrameCount() const
{
    if (!mInput)
        return kSequential;
    const Int64 count = mInput->GetFrameCount();
    if (count == kSequential)
        return kSequential;
    // Input frames become output frames: 300 at a factor of 1.5 count as 450. An unknown count is
    // passed on above without being scaled.
    return static_cast<Int64>(static_cast<double>(count) * static_cast<double>(mFactor));
}

bool CAudioUnitRawSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream)
{
    // A running output unit calls back on its device thread at any time:
    // replacing the input under it would free what the callback reads.
    if (mOutputRunning.load())
        return false;
    if (!upstream) {
        if (mDeinterleaver)
            return false;
        mDeinterleaver.reset();
        mInput.reset();
        return true;
    }
    if (!mDeinterleaver)
        return false;
    // Adapting to the traits of the current input keeps the channel count and rate that the unit
    // was set up with.
    CCountedPtr<CSoundPullSocket> adapted = upstream->CreateAdapter(*mInput, CResamplingQuality{}, kStep);
    if (!adapted)
        return false;
    // Built before anything is replaced, so an exception leaves the old pair in use. Both members
    // change together because DoCallback takes the length and channel count from one and the data
    // from the other.
    CCountedPtr<CSoundChannelDeinterleaver> deinterleaver(new CSoundChannelDeinterleaver(adapted, kStep));
    mInput = adapted;
    mDeinterleaver = deinterleaver;
    return true;
}

OSStatus CAudioUnitRawSocket::RenderCallback(void* refCon, AudioUnitRenderActionFlags* flags,
                                             const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                             AudioBufferList* data)
{
    // No exception may pass through the platform's code that calls this. DoCallback catches its
    // own; this also covers what its handlers might throw. A thrown int is handed on as the
    // status.
    try {
        return static_cast<CAudioUnitRawSocket*>(refCon)->DoCallback(flags, timeStamp, bus, frames, data);
    } catch (int code) {
        return code;
    } catch (...) {
        return kSocketStateError;
    }
}

OSStatus CAudioUnitRawSocket::DoCallback(AudioUnitRenderActionFlags*, const AudioTimeStamp* timeStamp, unsigned bus,
                                         unsigned frames, AudioBufferList* data)
{
    try {
        Int64 expected = mNextSampleTime;
        const int channels = mInput ? mInput->GetChannelCount() : 0;
        if (timeStamp && (timeStamp->mFlags & kAudioTimeStampSampleTimeValid) != 0) {
            const Int64 asked = static_cast<Int64>(timeStamp->mSampleTime);
            if (asked != expected) {
                RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4,
                                  "Unexpected slave AU seek (%d instead of %d).", static_cast<int32_t>(asked),
                                  static_cast<int32_t>(expected));
                // An output unit that skips ahead must not skip input.
                if (mNextSampleTime < asked && GetChannelCount() == 0) {
                    // With 512 expected and 1024 asked, the offset drops by 512, so time 1024 maps
                    // to the same input frame that 512 would have.
                    mInputOffset -= asked - mNextSampleTime;
                    mNextSampleTime = asked;
                }
                expected = asked;
            }
        }
        if (bus != 0 || !data || expected < 0 || channels > kMaxChannels || !mDeinterleaver ||
            static_cast<int>(data->mNumberBuffers) != channels) {
            RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4, "Invalid slave AU read.");
            return kSocketParameterError;
        }
        const Int64 position = expected + mInputOffset;
        Int64 n = frames;
        const Int64 length = mInput->GetFrameCount();
        // With a length of 1000, a request for 512 frames at 900 reads 100 and the rest becomes
        // silence. A length of 0 is treated like an unknown one and clips nothing.
        if (length != kSequential && length > 0) {
            if (length < position) {
                RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4, "Slave AU EOF.");
                return kSocketEndOfStream;
            }
            n = std::min<Int64>(frames, length - position);
        }
        void* planes[kMaxChannels];
        for (int c = 0; c < channels; ++c) {
            const AudioBuffer& buffer = data->mBuffers[c];
            // Each buffer must hold all frames asked for, not just the n to be read, since the
            // remainder is filled with zeros.
            if (buffer.mNumberChannels != 1 || buffer.mDataByteSize < frames * 4u || !buffer.mData) {
                RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4, "Invalid bufferage.");
                return kSocketParameterError;
            }
            planes[c] = buffer.mData;
        }
        CSidebandList entries;
        CFramePointer none;
        CSocketReadRequest read(position, n, none, 0, kLXTimeStampUnlimited, &entries);
        // The samples go straight into the unit's planes, so the request itself carries no buffer.
        // The clamp keeps the zero fill below inside the planes whatever count comes back.
        const Int64 got = std::clamp<Int64>(mDeinterleaver->Read(read, planes), 0, n);
        // An output unit's socket is never read, so its items would only pile
        // up; they are dropped there and nothing is allocated on the device
        // thread for them.
        if (GetChannelCount() > 0 && !entries.IsEmpty()) {
            // Entries arrive with input positions, while mPending counts in output frames.
            if (mFactor != 1.0f)
                entries.Rescale(Int64{0}, static_cast<double>(mFactor));
            mPending.AppendAll(entries);
        }
        if (got < frames)
            for (int c = 0; c < channels; ++c)
                std::memset(static_cast<float*>(planes[c]) + got, 0, (frames - got) * sizeof(float));
        // Advances only by what was read. After 100 of 512 frames an output unit's next call looks
        // like a skip of 412, which the offset correction above takes back, so input resumes right
        // after the last frame read.
        mNextSampleTime = position + got - mInputOffset;
        // The end of the stream counts as success, as the buffers have been filled up with
        // silence. The exchange lets only one callback in the process log the start.
        if (read.mResult >= 0 || read.mResult == kSocketEndOfStream) {
            if (!gFlowStarted.exchange(true))
                RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4, "AudioOut: starting flow.");
            return 0;
        }
        return read.mResult;
    } catch (int code) {
        RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4, "Exception %d thrown.", code);
        return code;
    } catch (...) {
        RelayLoggerPrintf(GetGlobalRelayLogger(), kCallbackOrigin, 4, "Exception thrown.");
        return kSocketParameterError;
    }
}

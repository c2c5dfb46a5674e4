/*
 * Takes raw video frames on input pin 0, brings them to the configured size and the encoder's
 * preferred FourCC, on the right side of the GPU boundary, and hands them to EncodeFrame.
 * InputMediaBufferReceived first tries the mixer on GPU frames, then either downloads the frame or
 * passes it to ProcessVideoBuffer. The scaler and the two converters answer through
 * ReceiveMediaBuffer, which picks the next step by comparing the sender with the auxiliary slots.
 * InitFilter makes the scaler; mixer and converters are made when a frame first needs them, and
 * Deinit empties all four slots. Configuration, GPU and slots each have their own mutex, held only
 * briefly.
 */
#include "engine/codecs/KTAVVideoEncoder.h"

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVNameTables.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVCheckInputBuffer.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitStateGuard.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/geometry/KTCRect.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int32_t kFilterTypeVideoScaler = 2;
constexpr int32_t kFilterTypeVideoBufferConverter = 3;
constexpr int32_t kFilterTypeVideoMixer = 4;
// An encoder of this type is exempt from the download step in InputMediaBufferReceived, so its GPU
// frames go straight to ProcessVideoBuffer.
constexpr int32_t kEncoderTypeCaptureDevice = 5;
constexpr int32_t kInputQueueLimit = 10;
constexpr int64_t kScalerHighQuality = 2;

const std::string kPropPreferredFourCC = "Video Encoder Preferred FourCC";
const std::string kPropSupportOnGPUScaling = "Support on-GPU Scaling";
const std::string kPropOnGPUConversion = "(Dbg) On-GPU NV12 conversion";
const std::string kPropForceSWScaler = "(Dbg) Force SW Scaler";
const std::string kPropFramedropTest = "(Dbg) Framedrop test";
const std::string kPropLogFrames = "(Dbg) Log frames";

// "%c%c%c%c", the first character from the lowest byte; four spaces for 0.
std::string FourCCText(KTAVFourCC fourCC)
{
    if (fourCC == 0)
        return "    ";
    char text[5] = {};
    std::snprintf(text, sizeof(text), "%c%c%c%c", static_cast<char>(fourCC & 0xFF),
                  static_cast<char>((fourCC >> 8) & 0xFF), static_cast<char>((fourCC >> 16) & 0xFF),
                  static_cast<char>((fourCC >> 24) & 0xFF));
    // The explicit length keeps four characters even when one byte of the code is zero; building
    // from the bare pointer would stop at that byte.
    return std::string(text, 4);
}

// The stride of a picture of that FourCC and width.
int32_t StrideForFourCC(KTAVFourCC fourCC, int32_t width)
{
    // The answer is in bytes per row. Planar and semi-planar 8-bit formats count the luma plane
    // only, so NV12 at width 1920 gives 1920, P010 gives 3840 and BGRA gives 7680. Compressed
    // codes and 0 have no rows and give 0; an unknown code asserts and gives 0 too.
    const auto is = [fourCC](const char(&code)[5]) { return fourCC == KTAVMakeFourCC(code); };
    if (is("P010"))
        return width * 2;
    if (is("I420") || is("NV12") || is("YV12") || is("IYUV"))
        return width;
    if (is("YUY2") || is("UYVY"))
        return width * 16 / 8;
    if (is("RGB3") || is("BGR3"))
        return width * 24 / 8;
    if (is("RGB6"))
        return width * 64 / 8;
    if (is("RGBA") || is("BGRA"))
        return width * 32 / 8;
    if (fourCC == 0 || is("H264") || is("H265") || is("HEVC"))
        return 0;
    KTAVAssertionFailed();
    return 0;
}

KTAVVideoFormatPtr FormatOf(const std::shared_ptr<KTAVVideoBuffer>& buffer)
{
    // A null buffer and a buffer without a format both come out as null, so callers need only one
    // test.
    return buffer ? buffer->GetVideoFormat() : nullptr;
}

} // namespace

// A null property list stands for this class's own list. It is fetched through the static
// GetPropertyList because the base is constructed before any member of this object exists.
KTAVVideoEncoder::KTAVVideoEncoder(const std::string& friendlyName, const KVCMap* properties,
                                   const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType,
                                   uint8_t encoderFlag, int numInputPins, int numOutputPins)
    : KTAVFilter(friendlyName, properties != nullptr ? properties : KTAVVideoEncoder::GetPropertyList(), descriptor,
                 numInputPins, numOutputPins),
      mEncoderType(encoderType),
      mEncoderFlag(encoderFlag)
{
    LoadFilterConfiguration();
}

KTAVVideoEncoder::~KTAVVideoEncoder()
{
    // The unit must have reached Uninitialized before destruction. The call below is qualified
    // because derived parts are already gone by now, so only this class's Deinit can run.
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    if (IsInitialized())
        KTAVVideoEncoder::Deinit();
}

// Runs in the constructor, after the members have their initial values. It writes those values to
// the data folder first and applies an override second, so the file written then shows the value
// without the override.
void KTAVVideoEncoder::LoadFilterConfiguration()
{
    const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    std::string fileName = GetFriendlyName() + ".json";
    // The friendly name becomes a file name and may hold characters that a file name must not.
    NoxFile_MakeValidFileName(fileName);

    // Without a data folder there is nowhere to write, and without an
    // overrides folder nothing to read: the bare name would be written to, or
    // read from, whatever folder the process happens to run in.
    if (!settings.dataFolder.empty()) {
        KTAVVideoEncoderFilterConfiguration current;
        current.mOnGPUConversionToYUV = mOnGPUConversionToNV12.load();
        const std::string text = current.ToJSON();
        const TJSON json = TJSON::Parse(text.c_str(), text.size(), nullptr);
        TJSONWriteFile(NoxFile_CombinePath(settings.dataFolder, fileName), json);
    }
    if (settings.overridesFolder.empty())
        return;
    const std::string overridePath = NoxFile_CombinePath(settings.overridesFolder, fileName);
    if (!NoxFile_Exists(overridePath))
        return;
    TJSON json;
    int readError = 0;
    const bool read = TJSONReadFile(overridePath, json, nullptr, &readError);
    // Only a failure that carries an error code is reported here; in either case the flag below
    // stays as it was.
    if (!read && readError != 0)
        NSLog("Could not read the encoder overrides in %s: %s; they are passed over", overridePath.c_str(),
              PosixReadFileErrorText(readError).c_str());
    KTAVVideoEncoderFilterConfiguration override;
    const KTAVResult loaded = override.FromJSON(json.ToString(nullptr));
    loaded.Log("configOverride.Load(%s)", overridePath.c_str());
    // Both the read and the parse must succeed. Otherwise a default-constructed configuration
    // would replace the current flag.
    if (read && loaded.Succeeded())
        mOnGPUConversionToNV12.store(override.mOnGPUConversionToYUV);
}

const KVCMap* KTAVVideoEncoder::GetPropertyList()
{
    using C = KTAVVideoEncoder;
    // Built once, on the first call, on top of the base's list, and shared by every encoder that
    // was given no list of its own. The entries hold member pointers and no object, which is what
    // makes the sharing possible.
    static const KVCMap* map =
        KVCMapBuilder<C>(KTAVFilter::GetPropertyList())
            .Int(kKTAVPropVideoEncoderType, KVCPropertyAccessReadOnly, nullptr, &C::GetVideoEncoderType)
            .String(kPropPreferredFourCC, KVCPropertyAccessReadOnly, nullptr, &C::GetVideoEncoderPreferredFourCC)
            .String(kKTAVPropVideoEncoderCompression, KVCPropertyAccessReadOnly, nullptr,
                    &C::GetVideoEncoderCompression)
            .Bool(kPropSupportOnGPUScaling, KVCPropertyAccessReadOnly, nullptr, &C::SupportsOnGPUScaling)
            .String(kKTAVPropGPUName, KVCPropertyAccessReadOnly, nullptr, &C::GetGPUName)
            .Int(kKTAVPropGPUID, KVCPropertyAccessReadOnly, nullptr, &C::GetGPUId)
            .Json(kKTAVPropVideoEncoderConfiguration, KVCPropertyAccessReadWrite,
                  &C::SetVideoEncoderConfigurationJSON, &C::GetVideoEncoderConfigurationJSON)
            .Bool(kKTAVPropSkipFramesEncoder, KVCPropertyAccessReadWrite, &C::SetSkipFrames, &C::GetSkipFrames)
            .Bool(kKTAVPropVideoEncoderSupportsHEVC, KVCPropertyAccessReadOnly, nullptr,
                  &C::GetVideoEncoderSupportsHEVC)
            .Bool(kPropOnGPUConversion, KVCPropertyAccessReadWrite, &C::SetOnGPUConversionToNV12,
                  &C::GetOnGPUConversionToNV12)
            .Bool(kPropForceSWScaler, KVCPropertyAccessReadWrite, &C::SetForceSWScaling, &C::GetForceSWScaling)
            .Int(kPropFramedropTest, KVCPropertyAccessReadWrite, &C::SetFrameDropTest, &C::GetFrameDropTest)
            .Bool(kPropLogFrames, KVCPropertyAccessReadWrite, &C::SetLogFrames, &C::GetLogFrames)
            .Bool(kKTAVCmdReinitUnit, KVCPropertyAccessWriteOnly, &C::RequestReinit, nullptr)
            .Build();
    return map;
}

// ---- Lifecycle ----

KTAVResult KTAVVideoEncoder::Init()
{
    return InitFilter(GetBlockingInput() ? KTAVPinQueueModeThreadedBlocking : KTAVPinQueueModeThreaded,
                      KTAVPinQueueModePassthrough);
}

// The base comes first because the input pin's queue, limited below, is looked up afterwards. The
// scaler is made here and not on demand, since ProcessVideoBuffer only looks it up and fails with
// ErrConversionFailed when its slot is empty. A scaler that can't be made fails the whole
// initialisation.
KTAVResult KTAVVideoEncoder::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    KTAVResult result = KTAVFilter::InitFilter(inputMode, outputMode);
    if (!result.Succeeded())
        return result;
    const auto input = GetInputPin(0);
    if (input && input->GetQueue())
        input->GetQueue()->SetMaxBufferCount(kInputQueueLimit);
    else
        KTAVAssertionFailed();
    result = MakeVideoScaler();
    if (!result.Succeeded())
        KTAVAssertionFailed();
    return result;
}

void KTAVVideoEncoder::Deinit()
{
    if (IsInitialized())
        KTAVAssertionFailed();
    {
        std::lock_guard<std::mutex> lock(mGPUMutex);
        mGPU.reset();
    }
    const KTAVUnitPtr self = GetSelf();
    // Each unit is moved out of its slot under the lock but shut down without it.
    // ReceiveMediaBuffer takes the same non-recursive mutex through GetSlot, so shutting a unit
    // down under the lock could block against a buffer it is still delivering. Once the slot is
    // empty, a late buffer from that unit matches no slot and is refused.
    for (AuxiliaryKind kind : {AuxiliaryKind::Download, AuxiliaryKind::Upload, AuxiliaryKind::Scaler,
                               AuxiliaryKind::Mixer}) {
        KTAVUnitPtr unit;
        {
            std::lock_guard<std::mutex> lock(mAuxiliaryMutex);
            unit = std::move(Slot(kind));
        }
        if (!unit)
            continue;
        // Release and removal from the children apply only to a unit this encoder owns directly;
        // Deinit is called on the unit in both cases.
        if (self && unit->IsDirectlyOwnedBy(self)) {
            KTAVManager::GetInstance()->ReleaseUnit(unit);
            RemoveChildUnit(unit);
        }
        unit->Deinit();
    }
    KTAVFilter::Deinit();
}

// The scaler receives its destination size only in MakeVideoScaler, so an initialised encoder has
// to go through Reinit before a new size reaches it. The lock is dropped first because
// GetConfiguration, used while the scaler is made, takes the same non-recursive mutex.
void KTAVVideoEncoder::SetVideoEncoderConfigurationJSON(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(mConfigurationMutex);
        mConfiguration.FromJSON(text);
    }
    if (IsInitialized())
        Reinit();
}

std::string KTAVVideoEncoder::GetVideoEncoderConfigurationJSON() const
{
    std::lock_guard<std::mutex> lock(mConfigurationMutex);
    return mConfiguration.ToJSON();
}

// Returns a copy, so a caller that keeps it works with one width, height and compression even if
// the configuration is replaced meanwhile.
KTAVVideoEncoderConfiguration KTAVVideoEncoder::GetConfiguration() const
{
    std::lock_guard<std::mutex> lock(mConfigurationMutex);
    return mConfiguration;
}

void KTAVVideoEncoder::RequestReinit(bool)
{
    ReinitAsync();
}

// The guard is built with the paused state before the flag changes and lives until the function
// returns, so the short sleep falls within it. The frame path reads the flag once per frame, so a
// single frame never sees both values.
void KTAVVideoEncoder::SetOnGPUConversionToNV12(bool on)
{
    KTAVUnitStateGuard guard(KTAVUnitStatePaused, GetSelf(), true);
    mOnGPUConversionToNV12.store(on);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void KTAVVideoEncoder::SetGPU(const std::shared_ptr<KTAVGPUInterface>& gpu)
{
    std::lock_guard<std::mutex> lock(mGPUMutex);
    mGPU = gpu;
}

// ---- Properties and capabilities ----

std::string KTAVVideoEncoder::GetVideoEncoderPreferredFourCC() const
{
    return FourCCText(mPreferredFourCC);
}

std::string KTAVVideoEncoder::GetVideoEncoderCompression() const
{
    return KTAVGetVideoCodecName(GetConfiguration().mCompression);
}

// Asks with an empty format, so an answer that depends on the size or FourCC of a real frame can't
// be seen here. The cast is needed because CanScaleOnGPU is not const.
bool KTAVVideoEncoder::SupportsOnGPUScaling() const
{
    return const_cast<KTAVVideoEncoder*>(this)->CanScaleOnGPU(KTAVVideoFormat());
}

std::string KTAVVideoEncoder::GetGPUName() const
{
    std::lock_guard<std::mutex> lock(mGPUMutex);
    return mGPUName;
}

// The answer may depend on which GPU is used, so one is looked for first when no name is known
// yet. GetGPUName has released the GPU mutex by the time the search starts.
bool KTAVVideoEncoder::GetVideoEncoderSupportsHEVC() const
{
    auto* self = const_cast<KTAVVideoEncoder*>(this);
    if (GetGPUName().empty())
        self->FindGPUForEncoderType();
    return self->SupportsHEVC();
}

// With this answer NeedsConversion sends every frame of a differing size to the scaler unit.
bool KTAVVideoEncoder::CanScaleOnGPU(const KTAVVideoFormat&) { return false; }
bool KTAVVideoEncoder::Supports2160p60(int32_t) { return true; }
bool KTAVVideoEncoder::Supports2160p30(int32_t) { return true; }
bool KTAVVideoEncoder::Supports1440p60(int32_t) { return true; }
bool KTAVVideoEncoder::Supports1440p30(int32_t) { return true; }
bool KTAVVideoEncoder::SupportsBFrames(int32_t) { return true; }
bool KTAVVideoEncoder::SupportsH264() { return true; }
bool KTAVVideoEncoder::SupportsHEVC() { return false; }
bool KTAVVideoEncoder::IsCodecDisabled(int32_t) { return false; }

// Heights and rates must match exactly: 2160 and 1440 at 30 or 60 ask the matching method, 1080 at
// 30 or 60 is accepted for any codec, and the rest is refused. So 1440 at 50 and 720 at 60 both
// give false.
bool KTAVVideoEncoder::SupportsResolution(int32_t codec, int32_t height, int32_t framerate)
{
    if (height == 2160 && framerate == 60)
        return Supports2160p60(codec);
    if (height == 2160 && framerate == 30)
        return Supports2160p30(codec);
    if (height == 1440 && framerate == 60)
        return Supports1440p60(codec);
    if (height == 1440 && framerate == 30)
        return Supports1440p30(codec);
    return height == 1080 && (framerate == 30 || framerate == 60);
}

bool KTAVVideoEncoder::SupportsCompression(int32_t compression)
{
    if (compression == 1)
        return SupportsH264();
    if (compression == 2)
        return SupportsHEVC();
    KTAVAssertionFailed();
    return false;
}

bool KTAVVideoEncoder::SupportsBitDepth(int32_t codec, int32_t bits)
{
    return codec != 0 && bits == 8;
}

bool KTAVVideoEncoder::IsInputFourCCSupported(int32_t, KTAVFourCC fourCC)
{
    return fourCC == mPreferredFourCC;
}

// The compressed data numbers its codecs one lower than the configuration does: H.264 is 1 in the
// configuration and 0 here, HEVC is 2 there and 1 here. Any other compression asserts and gives
// ErrInvalidState.
KTAVResult KTAVVideoEncoder::SetOutputCodecType(const KTAVMediaBufferPtr& compressed)
{
    auto data = std::dynamic_pointer_cast<KTAVCompressedData>(compressed);
    if (!data) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const int32_t compression = GetConfiguration().mCompression;
    if (compression == 2)
        return data->SetCodecConfig(1, nullptr, 0);
    if (compression == 1)
        return data->SetCodecConfig(0, nullptr, 0);
    KTAVAssertionFailed();
    return KTAVResult::ErrInvalidState;
}

// A size difference counts only when the encoder can't scale on the GPU itself or software scaling
// is forced; an unsupported FourCC always counts. With a 1920x1080 configuration and NV12
// preferred, a 1280x720 NV12 frame needs conversion unless CanScaleOnGPU accepts it, while a
// 1920x1080 BGRA frame needs it for its FourCC alone.
bool KTAVVideoEncoder::NeedsConversion(const KTAVVideoFormat& format)
{
    const KTAVVideoEncoderConfiguration configuration = GetConfiguration();
    const bool sizeDiffers = format.mWidth != configuration.mWidth || format.mHeight != configuration.mHeight;
    if (sizeDiffers && (!CanScaleOnGPU(format) || mForceSWScaling.load()))
        return true;
    return !IsInputFourCCSupported(configuration.mCompression, format.mFourCC);
}

// The test value is a 64-bit mask indexed by the distance from the last key frame; zero or less
// turns the test off. Key frames are never dropped and restart the count at 1. The first frame
// after one reads n = 1 and tests bit 2, so a mask of 4 drops that frame, then the one 64 frames
// later, until the next key frame.
bool KTAVVideoEncoder::ShouldDropFrame(bool keyFrame)
{
    const int64_t mask = mFrameDropTest.load();
    if (mask <= 0)
        return false;
    if (keyFrame) {
        mFramesSinceKeyFrame.store(1);
        return false;
    }
    const int64_t n = mFramesSinceKeyFrame.fetch_add(1);
    if (n <= 0)
        return false;
    // The shift is done unsigned and taken modulo 64, since shifting a 64-bit value by 64 or more
    // is undefined. At n = 63 the index wraps to bit 0.
    return ((static_cast<uint64_t>(mask) >> ((n + 1) % 64)) & 1u) != 0;
}

// ---- Push interface ----

KTAVResult KTAVVideoEncoder::PushVideoBuffer(KTAVMediaBufferPtr buffer)
{
    // Frames are taken only while running. They enter by way of the input pin and are not
    // processed in this call directly.
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    return WriteBufferToInputPin(0, std::move(buffer));
}

KTAVResult KTAVVideoEncoder::PushAudioBuffer(KTAVMediaBufferPtr)
{
    return KTAVResult::ErrNoData;
}

// ---- The frame path ----

KTAVResult KTAVVideoEncoder::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                      KTAVMediaBufferPtr buffer)
{
    if (pinIndex != 0)
        KTAVAssertionFailed();
    if (const KTAVResult ready = KTAVCheckInputBuffer(*this, buffer); !ready.Succeeded())
        return ready;

    // Halves the frame rate: the toggle lets every second frame through, and its duration is
    // doubled to cover the dropped one. Two frames of 20 ms become one of 40 ms. A dropped frame
    // answers OkNoDataChanged, not an error.
    if (mSkipFrames.load()) {
        const bool before = mSkipToggle;
        mSkipToggle = !mSkipToggle;
        if (!before)
            return KTAVResult::OkNoDataChanged;
        buffer->SetDuration(buffer->GetDuration() * 2.0);
    }
    // Stored after the doubling above, so with skipping on it holds the duration of the frame that
    // is really encoded.
    mLastInputDuration.store(buffer->GetDuration().GetMicroseconds());

    auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    KTAVVideoFormatPtr format = FormatOf(video);
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (format->mFirstFlag != 0)
        KTAVAssertionFailed();

    const KTAVVideoEncoderConfiguration configuration = GetConfiguration();
    const bool gpuBuffer = video->IsGPUBuffer();
    const bool nv12Preferred = mPreferredFourCC == KTAVMakeFourCC("NV12");
    const bool onGPUConversion = mOnGPUConversionToNV12.load();
    const bool sizeDiffers = format->mWidth != configuration.mWidth || format->mHeight != configuration.mHeight;

    KTAVResult result = KTAVResult::Ok;
    // The mixer is made only for GPU frames that need scaling or NV12 conversion. If it can't be
    // made the frame is not lost: the mixer pointer below stays null, both mixer steps are passed
    // over, and NeedsConversion decides on the unchanged format.
    if ((sizeDiffers && gpuBuffer) || (onGPUConversion && gpuBuffer && nv12Preferred))
        result = MakeVideoMixer();
    auto mixer = std::dynamic_pointer_cast<KTAVVideoMixer>(GetSlot(AuxiliaryKind::Mixer));

    if (sizeDiffers && gpuBuffer) {
        KTAVVideoFormat target = *format;
        target.mWidth = configuration.mWidth;
        target.mHeight = configuration.mHeight;
        // The target starts as a copy of the source format, so the stride must follow the new
        // width. Scaling BGRA from 3840 to 1920 wide changes it from 15360 to 7680.
        target.mStride = StrideForFourCC(target.mFourCC, target.mWidth);
        if (mixer) {
            // The mixer replaces the pointer it is given. Working on a second pointer keeps the
            // source frame in video when scaling fails or yields no format.
            std::shared_ptr<KTAVVideoBuffer> scaled = video;
            result = mixer->ScaleVideoBuffer(&scaled, KTCRect{{0.0, 0.0}, {1.0, 1.0}}, target);
            if (result.Succeeded() && FormatOf(scaled)) {
                video = scaled;
                format = FormatOf(video);
                if (format->mHeight != configuration.mHeight)
                    KTAVAssertionFailed();
            }
        }
    }
    // Compared again because the mixer may have just replaced the format. NV12 conversion runs
    // only at the final size, so a frame that could not be scaled is left for the scaler unit,
    // which changes size and FourCC together.
    const bool sizeMatches = format->mWidth == configuration.mWidth && format->mHeight == configuration.mHeight;
    if (sizeMatches && video->IsGPUBuffer() && onGPUConversion && nv12Preferred && mixer) {
        std::shared_ptr<KTAVVideoBuffer> converted = video;
        result = mixer->ConvertToNV12(&converted);
        if (result.Succeeded() && FormatOf(converted)) {
            video = converted;
            format = FormatOf(video);
        }
    }

    // Must come after both mixer steps, since a frame they have finished no longer needs the
    // scaler.
    const bool needsConversion = NeedsConversion(*format);
    if (video->IsGPUBuffer()) {
        uint64_t bufferGPU = 0;
        // Starts as true so that a buffer that can't be locked for reading is handled as one from
        // another GPU. The read lock ends with this block, before the buffer is passed to another
        // unit.
        bool otherGPU = true;
        {
            KTAVResult locked = KTAVResult::Ok;
            std::shared_ptr<KTAVBufferGPU> storage;
            KTAVMediaBufferReadLock lock(video, &storage, &locked);
            if (locked.Succeeded() && storage) {
                bufferGPU = storage->mConfig.mGPUID;
                std::lock_guard<std::mutex> gpuLock(mGPUMutex);
                otherGPU = !mGPU || static_cast<int64_t>(bufferGPU) != mGPU->GetID();
            }
        }
        // The frame has to leave the GPU when the encoder has no GPU (-1), when the scaler must
        // still work on it, or when it lies on a different GPU. The downloaded copy comes back
        // through ReceiveMediaBuffer; for an encoder on another GPU, SubmitVideoBuffer then
        // uploads it there.
        if ((mGPUID.load() == -1 || needsConversion || otherGPU) && mEncoderType != kEncoderTypeCaptureDevice) {
            result = MakeConverter(AuxiliaryKind::Download, static_cast<int64_t>(bufferGPU));
            if (result.Succeeded()) {
                KTAVUnitPtr download = GetSlot(AuxiliaryKind::Download);
                result = download ? download->WriteBuffer(video) : KTAVResult(KTAVResult::ErrNullPointer);
            }
            return result;
        }
    }
    return ProcessVideoBuffer(video);
}

// Continues a frame after an auxiliary unit has worked on it. For a 4K BGRA GPU frame that the
// mixer could not handle, with an encoder on a GPU, the calls are download, ProcessVideoBuffer,
// scaler, SubmitVideoBuffer, upload and EncodeFrame. The mixer never appears as a sender because
// it returns its result directly.
KTAVResult KTAVVideoEncoder::ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    if (!video) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // A null sender must be refused before the comparisons below, because it would equal any slot
    // that is still empty.
    if (!sender)
        return KTAVResult::ErrUnknownUnit;

    if (sender == GetSlot(AuxiliaryKind::Scaler)) {
        const KTAVVideoFormatPtr format = FormatOf(video);
        if (!format)
            return KTAVResult::ErrNullPointer;
        // The scaler was told the preferred FourCC when it was made, so another one here means its
        // output no longer fits the encoder.
        if (!IsInputFourCCSupported(GetConfiguration().mCompression, format->mFourCC)) {
            KTAVAssertionFailed();
            return KTAVResult::ErrInvalidFormat;
        }
        const KTAVResult result = SubmitVideoBuffer(video);
        if (!result.Succeeded())
            KTAVAssertionFailed();
        return result;
    }
    if (sender == GetSlot(AuxiliaryKind::Download)) {
        if (video->IsGPUBuffer())
            KTAVAssertionFailed();
        // A downloaded frame has not been scaled yet, so it goes through the conversion test again
        // and not straight to the encoder.
        return ProcessVideoBuffer(video);
    }
    if (sender == GetSlot(AuxiliaryKind::Upload)) {
        if (!video->IsGPUBuffer())
            KTAVAssertionFailed();
        return EncodeFrame(video);
    }
    return KTAVResult::ErrUnknownUnit;
}

KTAVResult KTAVVideoEncoder::ProcessVideoBuffer(const std::shared_ptr<KTAVVideoBuffer>& buffer)
{
    const KTAVVideoFormatPtr format = FormatOf(buffer);
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVVideoEncoderConfiguration configuration = GetConfiguration();
    if (NeedsConversion(*format)) {
        if (format->mWidth < configuration.mWidth)
            KTAVAssertionFailed();
        KTAVUnitPtr scaler = GetSlot(AuxiliaryKind::Scaler);
        if (!scaler) {
            KTAVAssertionFailed();
            return KTAVResult::ErrConversionFailed;
        }
        // The result covers only the handover to the scaler's input; the scaled frame arrives in
        // ReceiveMediaBuffer with the scaler as sender.
        return scaler->WriteBuffer(buffer);
    }
    if (!IsInputFourCCSupported(configuration.mCompression, format->mFourCC))
        KTAVAssertionFailed();
    return SubmitVideoBuffer(buffer);
}

// The last step before EncodeFrame, for frames of the right size and FourCC. An encoder without a
// GPU takes the buffer as it is, and so does one that is given a GPU buffer; a memory buffer for a
// GPU encoder is uploaded first and reaches EncodeFrame from ReceiveMediaBuffer.
KTAVResult KTAVVideoEncoder::SubmitVideoBuffer(const std::shared_ptr<KTAVVideoBuffer>& buffer)
{
    if (!buffer)
        return KTAVResult::ErrInvalidState;
    if (mGPUID.load() == -1 || buffer->IsGPUBuffer())
        return EncodeFrame(buffer);
    KTAVResult result = MakeConverter(AuxiliaryKind::Upload, mGPUID.load());
    if (result.Succeeded()) {
        KTAVUnitPtr upload = GetSlot(AuxiliaryKind::Upload);
        result = upload ? upload->WriteBuffer(buffer) : KTAVResult(KTAVResult::ErrNullPointer);
    }
    return result;
}

// ---- Auxiliary units ----

KTAVUnitPtr& KTAVVideoEncoder::Slot(AuxiliaryKind kind)
{
    switch (kind) {
    case AuxiliaryKind::Scaler:
        return mVideoScaler;
    case AuxiliaryKind::Mixer:
        return mVideoMixer;
    case AuxiliaryKind::Download:
        return mDownloadConverter;
    case AuxiliaryKind::Upload:
        break;
    }
    return mUploadConverter;
}

KTAVUnitPtr KTAVVideoEncoder::GetSlot(AuxiliaryKind kind) const
{
    // The shared pointer is copied under the lock, so the caller may use the unit unlocked and it
    // stays alive even if Deinit empties the slot meanwhile.
    std::lock_guard<std::mutex> lock(mAuxiliaryMutex);
    return const_cast<KTAVVideoEncoder*>(this)->Slot(kind);
}

KTAVUnitPtr KTAVVideoEncoder::GetVideoScaler() const { return GetSlot(AuxiliaryKind::Scaler); }
KTAVUnitPtr KTAVVideoEncoder::GetVideoMixer() const { return GetSlot(AuxiliaryKind::Mixer); }
KTAVUnitPtr KTAVVideoEncoder::GetDownloadConverter() const { return GetSlot(AuxiliaryKind::Download); }
KTAVUnitPtr KTAVVideoEncoder::GetUploadConverter() const { return GetSlot(AuxiliaryKind::Upload); }

KTAVResult KTAVVideoEncoder::CreateAuxiliaryFilter(int32_t filterType, KTAVUnitPtr& unit)
{
    const KTAVFilterCreationDescriptor descriptor{filterType, false};
    return KTAVManager::GetInstance()->CreateFilter(descriptor, unit, GetSelf(), true);
}

KTAVResult KTAVVideoEncoder::MakeVideoScaler()
{
    KTAVUnitPtr scaler;
    KTAVResult result = CreateAuxiliaryFilter(kFilterTypeVideoScaler, scaler);
    if (!result.Succeeded())
        return result;
    const KTAVVideoEncoderConfiguration configuration = GetConfiguration();
    // Algorithm, size and FourCC are read once, here. A later change to any of them reaches the
    // scaler only when it is made again, and mPreferredFourCC must be set before InitFilter runs.
    const int32_t algorithm = KTAVManager::GetInstance()->GetEngineSettings().encoderVideoScaler;
    scaler->SetIntProperty(kKTAVPropAlgorithm, algorithm);
    scaler->SetIntProperty(kKTAVPropHighQuality, kScalerHighQuality);
    scaler->SetSizeProperty(kKTAVPropDestinationSize, KTCSizeInteger{configuration.mWidth, configuration.mHeight});
    scaler->SetStringProperty(kKTAVPropDestinationFourCC, FourCCText(mPreferredFourCC));
    {
        // The slot is filled before the output pin is connected, so the first scaled frame already
        // finds its sender in the slot.
        std::lock_guard<std::mutex> lock(mAuxiliaryMutex);
        mVideoScaler = scaler;
    }
    return scaler->ConnectOutputPin(0, std::dynamic_pointer_cast<KTAVMediaBufferDelegate>(GetSelf()));
}

// Called for each frame that wants the mixer, so an existing one is reused. It gets no output pin
// connection because the frame path calls its methods directly.
KTAVResult KTAVVideoEncoder::MakeVideoMixer()
{
    KTAVUnitPtr mixer = GetSlot(AuxiliaryKind::Mixer);
    if (!mixer) {
        const KTAVResult result = CreateAuxiliaryFilter(kFilterTypeVideoMixer, mixer);
        if (!result.Succeeded())
            return result;
        mixer->SetUnitState(KTAVUnitStateRunning);
        std::lock_guard<std::mutex> lock(mAuxiliaryMutex);
        mVideoMixer = mixer;
    }
    const int64_t gpuID = mGPUID.load();
    // The property is written only when the GPU really differs, which spares the mixer a change on
    // every frame. With no encoder GPU the mixer keeps the one it has.
    if (gpuID != -1 && gpuID != mixer->GetIntProperty(kKTAVPropGPUID))
        mixer->SetIntProperty(kKTAVPropGPUID, gpuID);
    return KTAVResult::Ok;
}

// One filter type serves both directions; the kind decides whether the output lies on the GPU. A
// new converter is connected and set running before it enters its slot, so whoever finds it there
// can write to it at once.
KTAVResult KTAVVideoEncoder::MakeConverter(AuxiliaryKind kind, int64_t gpuID)
{
    KTAVResult result = KTAVResult::OkNoDataChanged;
    KTAVUnitPtr converter = GetSlot(kind);
    if (!converter) {
        result = CreateAuxiliaryFilter(kFilterTypeVideoBufferConverter, converter);
        if (!result.Succeeded())
            return result;
        converter->SetBoolProperty(kKTAVPropOutputGPUBuffers, kind == AuxiliaryKind::Upload);
        result = converter->ConnectOutputPin(0, std::dynamic_pointer_cast<KTAVMediaBufferDelegate>(GetSelf()));
        converter->SetUnitState(KTAVUnitStateRunning);
        std::lock_guard<std::mutex> lock(mAuxiliaryMutex);
        Slot(kind) = converter;
    }
    // Set on every call, also for an existing converter, because successive frames may come from
    // different GPUs. The caller writes its buffer after this, when the converter already has the
    // right GPU.
    if (result.Succeeded())
        converter->SetIntProperty(kKTAVPropGPUID, gpuID);
    return result;
}

/*
 * Encodes NV12 frames from RAM to H.264 with libx264 and writes each compressed picture to output
 * pin 0. BuildParameters turns a configuration into x264 parameters, which OpenEncoder needs to
 * allocate the input picture and open the encoder. A frame then goes from EncodeFrame, which
 * copies its planes into that one picture, through EncodePicture to DeliverEncodedFrame. x264 may
 * hold pictures back, so a delivery can belong to an earlier frame, and CloseEncoder can drain the
 * rest. The encoder mutex guards parameters, picture and encoder; these methods take it again
 * while already holding it, so it must be recursive.
 */
#include "engine/codecs/KTAVVideoEncoderX264.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVLogThrottle.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <x264.h>

// The library's option text of a parameter set (with the picture size when
// resolution is set), allocated by the library and given back with x264_free.
// Exported by the library, not declared in its header.
extern "C" char* x264_param2string(x264_param_t* parameters, int resolution);
extern "C" void x264_free(void* block);

namespace {

const char* const kFriendlyName = "KTAVVideoEncoderX264";
constexpr int32_t kVideoEncoderFilterType = 5;
constexpr int32_t kEncoderTypeX264 = 1;
// Bounds the drain in CloseEncoder, so closing ends even if the encoder keeps reporting delayed
// frames.
constexpr int kMaxFlushEncodes = 200;

// The names must be ones x264_param_default_preset knows. A value outside 0 to 2 asserts.
const char* PresetName(int32_t qualityPreset)
{
    switch (qualityPreset) {
    case 0:
        return "ultrafast";
    case 1:
        return "superfast";
    case 2:
        return "slow";
    default:
        KTAVAssertionFailed();
        return "";
    }
}

// The option text of the parameters into the engine's diagnostics.
void LogParameters(x264_param_t* parameters)
{
    // Static, so the throttle is shared by all encoder instances and by both calls in OpenEncoder.
    static KTAVLogThrottle sParametersLog(1, 2);
    char* options = x264_param2string(parameters, 1);
    if (options == nullptr)
        return;
    sParametersLog.Print(__PRETTY_FUNCTION__, "x264 options: %s", options);
    x264_free(options);
}

} // namespace

KTAVVideoEncoderX264::KTAVVideoEncoderX264(const KTAVFilterCreationDescriptor& descriptor, uint8_t encoderFlag)
    : KTAVVideoEncoder(kFriendlyName, nullptr, descriptor, kEncoderTypeX264, encoderFlag)
{
    if (descriptor.filterType != kVideoEncoderFilterType)
        KTAVAssertionFailed();
    SetGPUID(-1);
}

KTAVVideoEncoderX264::~KTAVVideoEncoderX264()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    // The call is qualified because virtual dispatch in a destructor goes no further than this
    // class anyway. After it the CloseEncoder below finds null pointers and does nothing.
    if (IsInitialized())
        KTAVVideoEncoderX264::Deinit();
    // A test opening on a unit never initialised leaves its encoder here.
    CloseEncoder(false);
}

// Builds the parameters and opens the encoder under one lock, so no other thread can replace
// mParameters between the two steps. On failure Deinit runs after the lock is released and frees
// whatever was already made; CloseEncoder checks each pointer, so a half-finished opening is fine.
KTAVResult KTAVVideoEncoderX264::Init()
{
    KTAVResult result = KTAVVideoEncoder::Init();
    if (!result.Succeeded())
        return result;
    {
        CNoxThreadMutexLocker locker(GetEncoderMutex());
        const KTAVVideoEncoderConfiguration configuration = GetConfiguration();
        result = BuildParameters(configuration, &mParameters);
        if (result.Succeeded()) {
            KTAVVideoEncoderConfiguration actual = configuration;
            result = OpenEncoder(configuration, actual);
        }
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVVideoEncoderX264::Deinit()
{
    // The delayed pictures still go out while the unit counts as
    // initialised; closing frees the picture first thing, so frames still
    // arriving from the workers find no picture and are not encoded.
    CloseEncoder(true);
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVVideoEncoder::Deinit();
}

// NV12 is tied to the X264_CSP_NV12 set in BuildParameters and to the two-plane copy in
// EncodeFrame. Accepting another format here means changing both of those too.
bool KTAVVideoEncoderX264::IsInputFourCCSupported(int32_t compression, KTAVFourCC fourCC)
{
    return compression == 1 && fourCC == KTAVMakeFourCC("NV12");
}

// Fills *slot with newly allocated parameters, which the caller then owns, and creates mPicture if
// there is none. The slot is set before the settings are made, so after a later failure it still
// holds the block, and CloseEncoder or the next build frees it when the slot is mParameters.
KTAVResult KTAVVideoEncoderX264::BuildParameters(const KTAVVideoEncoderConfiguration& configuration,
                                                 x264_param_t** slot)
{
    CNoxThreadMutexLocker locker(GetEncoderMutex());
    if (slot == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // A slot that still holds parameters (a second test opening) is freed first.
    if (*slot != nullptr) {
        // x264_param_cleanup releases what the library allocated inside the structure; the
        // structure itself came from calloc and needs its own free.
        x264_param_cleanup(*slot);
        std::free(*slot);
        *slot = nullptr;
    }
    auto* parameters = static_cast<x264_param_t*>(std::calloc(1, sizeof(x264_param_t)));
    if (parameters == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    *slot = parameters;
    x264_param_default(parameters);

    // Only the picture structure is made here. Its planes need the final size and colour space, so
    // OpenEncoder allocates them and records that in mPictureAllocated.
    if (mPicture == nullptr) {
        mPicture = static_cast<x264_picture_t*>(std::calloc(1, sizeof(x264_picture_t)));
        if (mPicture == nullptr) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        x264_picture_init(mPicture);
    }

    // The preset resets the parameters to defaults before applying its own values, so it must come
    // before every setting below or it would wipe them out.
    x264_param_default_preset(parameters, PresetName(configuration.mQualityPreset), nullptr);

    parameters->i_width = configuration.mWidth;
    parameters->i_height = configuration.mHeight;
    // The sample aspect ratio is the display aspect divided by width over height, kept as a
    // fraction. For 1440x1080 shown at 16:9 this gives 1080*16 = 17280 to 1440*9 = 12960, or 4:3;
    // 1920x1080 at 16:9 gives 1:1.
    parameters->vui.i_sar_width = configuration.mHeight * configuration.mAspectWidth;
    parameters->vui.i_sar_height = configuration.mWidth * configuration.mAspectHeight;

    // x264 takes kilobits per second. The division drops the remainder, so 5999999 bps becomes
    // 5999.
    const auto kbps = static_cast<int>(static_cast<uint64_t>(configuration.mBitrateBps) / 1000);
    if (configuration.mCBR) {
        if (configuration.mBitrateBps > 0 && configuration.mFramerateFps > 0.0) {
            // Constant bitrate is an average bitrate whose peak is capped at the same value, with
            // a buffer of one second's worth of bits: at 5000 kbps, 5000 kbit. Without a positive
            // bitrate and frame rate the rate control from the preset stays.
            parameters->rc.i_bitrate = kbps;
            parameters->rc.i_rc_method = X264_RC_ABR;
            parameters->rc.i_vbv_max_bitrate = kbps;
            parameters->rc.i_vbv_buffer_size = kbps;
        }
    } else if (configuration.mBitrateBps > 0 && static_cast<int64_t>(configuration.mFramerateFps) > 0) {
        // With no maximum, the library's own option parser sets the bitrate and selects average
        // bitrate mode, and no peak limit is added. With one, the peak and the one-second buffer
        // follow the maximum, not the average.
        if (configuration.mMaxBitrateBps <= 0) {
            char text[20];
            std::snprintf(text, sizeof(text), "%d", kbps);
            x264_param_parse(parameters, "bitrate", text);
        } else {
            const auto maxKbps = static_cast<int>(static_cast<uint64_t>(configuration.mMaxBitrateBps) / 1000);
            parameters->rc.i_bitrate = kbps;
            parameters->rc.i_rc_method = X264_RC_ABR;
            parameters->rc.i_vbv_max_bitrate = maxKbps;
            parameters->rc.i_vbv_buffer_size = maxKbps;
        }
    }

    parameters->b_vfr_input = 0;
    // The rate is held as a fraction over 10000 with further digits cut off: 25 fps becomes
    // 250000/10000, and 30000/1001 becomes 299700/10000. As the input is not variable frame rate,
    // rate control works from this fraction and not from the timestamps.
    parameters->i_fps_num = static_cast<uint32_t>(configuration.mFramerateFps * 10000);
    parameters->i_fps_den = 10000;
    parameters->b_interlaced = 0;

    // Structure 0 makes every picture a key frame. Structures 1 and 2 ask for the configured GOP
    // length as both limits, and 2 also allows one B-frame, which makes the encoder deliver
    // pictures later than it takes them. ReadBackConfiguration reverses this mapping, so the two
    // must change together.
    switch (configuration.mGOPStructure) {
    case 0:
        parameters->i_keyint_max = 1;
        parameters->i_keyint_min = 1;
        parameters->i_bframe = 0;
        break;
    case 1:
    case 2:
        parameters->i_keyint_max = static_cast<int>(configuration.mGOPLength);
        parameters->i_keyint_min = static_cast<int>(configuration.mGOPLength);
        parameters->i_bframe = configuration.mGOPStructure == 2 ? 1 : 0;
        break;
    default:
        break;
    }

    parameters->b_cabac = 1;
    // The parameter sets are repeated before each key frame, so a decoder can start at any of them
    // without separate headers. Annex B puts start codes, not lengths, before the NAL units.
    parameters->b_repeat_headers = 1;
    parameters->b_annexb = 1;
    parameters->i_csp = X264_CSP_NV12;

    parameters->vui.i_vidformat = 5;
    parameters->vui.b_fullrange = 0;
    parameters->vui.i_colorprim = 1;
    parameters->vui.i_transfer = 1;
    parameters->vui.i_colmatrix = 1;

    // The profile comes after the other settings because it restricts them to what High allows.
    if (x264_param_apply_profile(parameters, "high") < 0)
        return KTAVResult::ErrInvalidParameter;
    parameters->i_level_idc = static_cast<int>(configuration.mLevel);
    return KTAVResult::Ok;
}

// Needs mParameters and mPicture from a preceding BuildParameters. The second argument is left
// untouched; a caller who wants the settled values reads them from mParameters. If opening fails,
// picture and parameters stay in place for CloseEncoder to free.
KTAVResult KTAVVideoEncoderX264::OpenEncoder(const KTAVVideoEncoderConfiguration& configuration,
                                             KTAVVideoEncoderConfiguration&)
{
    if (!SupportsCompression(configuration.mCompression)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    CNoxThreadMutexLocker locker(GetEncoderMutex());
    if (mParameters == nullptr || mPicture == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // A second opening replaces the encoder and the picture's planes.
    if (mEncoder != nullptr) {
        x264_encoder_close(mEncoder);
        mEncoder = nullptr;
    }
    if (mPictureAllocated) {
        x264_picture_clean(mPicture);
        mPictureAllocated = false;
    }
    if (x264_picture_alloc(mPicture, mParameters->i_csp, mParameters->i_width, mParameters->i_height) < 0)
        return KTAVResult::ErrInvalidParameter;
    mPictureAllocated = true;

    LogParameters(mParameters);
    mEncoder = x264_encoder_open(mParameters);
    if (mEncoder == nullptr)
        return KTAVResult::ErrEncoder;
    // The parameters the encoder settled on.
    x264_encoder_parameters(mEncoder, mParameters);
    LogParameters(mParameters);
    return KTAVResult::Ok;
}

// Copies one RAM frame into the shared picture and encodes it. The buffer's read lock is taken
// before the encoder mutex, and both are held until the encode returns.
KTAVResult KTAVVideoEncoderX264::EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (!frame) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (frame->IsGPUBuffer())
        KTAVAssertionFailed();

    KTAVResult result = KTAVResult::Ok;
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(frame, &ram, &result);
        if (!result.Succeeded())
            return result;

        CNoxThreadMutexLocker locker(GetEncoderMutex());
        // After CloseEncoder the frame is ignored and the result is still that of the successful
        // read lock, so late frames are not reported as errors.
        if (mPicture == nullptr || !mPictureAllocated || mParameters == nullptr || mEncoder == nullptr)
            return result;

        const KTAVVideoFormatPtr format = frame->GetVideoFormat();
        const int32_t width = mParameters->i_width;
        const int32_t height = mParameters->i_height;
        // A frame of another size, or whose bytes do not fill both planes, is
        // refused: copied as it is, it would be encoded as a sheared picture,
        // or with the chroma of an earlier frame, and reported as encoded.
        if (!format || format->mWidth != width || format->mHeight != height)
            return KTAVResult::ErrInvalidFormat;
        // Each plane row by row with both strides: a padded frame copied in one
        // piece would come out sheared.
        const int64_t stride = format->mStride > 0 ? format->mStride : width;
        // The interleaved chroma plane has half the rows, rounded up, and uses the same stride as
        // luma. At 1920x1080 with a stride of 2048 that is 540 rows, so the frame must hold at
        // least 2048 * 1620 = 3317760 bytes.
        const int32_t chromaRows = (height + 1) / 2;
        if (stride < width || ram->GetSize() < stride * (height + chromaRows))
            return KTAVResult::ErrInvalidFormat;
        const uint8_t* source = ram->GetData();
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(mPicture->img.plane[0] + static_cast<int64_t>(row) * mPicture->img.i_stride[0],
                        source + row * stride, static_cast<size_t>(width));
        const uint8_t* chroma = source + stride * height;
        for (int32_t row = 0; row < chromaRows; ++row)
            std::memcpy(mPicture->img.plane[1] + static_cast<int64_t>(row) * mPicture->img.i_stride[1],
                        chroma + row * stride, static_cast<size_t>(width));

        // Converts microseconds to 90 kHz ticks: 40000 becomes 3600. Multiplying before dividing
        // keeps the precision.
        const int64_t pts = frame->GetTimestamp().GetMicroseconds() * 9 / 100;
        result = EncodePicture(mPicture, pts);
    }
    return result;
}

// Runs one encode step; a null picture asks for a delayed one and ignores pts. A size of zero
// means x264 has kept the input back, which counts as success. The timestamp and key frame flag
// come from the output picture, since with reordering or lookahead it may not be the one just
// passed in.
KTAVResult KTAVVideoEncoderX264::EncodePicture(x264_picture_t* picture, int64_t pts)
{
    CNoxThreadMutexLocker locker(GetEncoderMutex());
    if (mEncoder == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (picture != nullptr)
        picture->i_pts = pts;
    x264_nal_t* nals = nullptr;
    int nalCount = 0;
    x264_picture_t output;
    std::memset(&output, 0, sizeof(output));
    const int size = x264_encoder_encode(mEncoder, &nals, &nalCount, picture, &output);
    if (size < 0)
        return KTAVResult::ErrEncoder;
    // x264 lays the payloads of all NAL units of a call one after the other, so the first
    // payload's address and the total size cover the whole access unit.
    if (size == 0 || nalCount <= 0)
        return KTAVResult::Ok;
    // x264's bytes last until its next call: they are copied out here.
    DeliverEncodedFrame(nals[0].p_payload, size, output.i_pts, output.b_keyframe != 0);
    return KTAVResult::Ok;
}

// Copies one access unit into a buffer and sends it while the caller still holds the encoder
// mutex. It reads the size from mParameters, so these must outlive every delivery.
KTAVResult KTAVVideoEncoderX264::DeliverEncodedFrame(const uint8_t* bytes, int32_t size, int64_t pts, bool keyFrame)
{
    if (bytes == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (size < 1)
        return KTAVResult::ErrInvalidParameter;
    std::shared_ptr<KTAVCompressedData> buffer =
        KTAVCompressedData::GetDataBuffer(kFriendlyName, static_cast<uint32_t>(size), nullptr);
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // This is the result of a dropped picture; otherwise the write lock replaces it with its own.
    KTAVResult result = KTAVResult::ErrNoData;
    if (ShouldDropFrame(keyFrame))
        return result;
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(buffer, &ram, &result);
        if (!result.Succeeded())
            return result;
        ram->CopyFrom(bytes, size);
    }
    // Back from 90 kHz ticks to microseconds: 3600 gives 40000. Both conversions round down, so an
    // input of 33333 becomes 2999 ticks and comes out as 33322.
    buffer->SetTimestamp(KTAVTimestamp(pts * 1000 / 90));
    buffer->SetDuration(GetLastInputDuration());
    SetOutputCodecType(buffer);
    buffer->SetMediaFormat(std::make_shared<KTAVVideoFormat>(
        KTAVVideoFormat::MakeSize(mParameters->i_width, mParameters->i_height), KTAVMakeFourCC("H264"), 0, 0.0));
    WriteBufferToOutputPin(0, buffer);
    return result;
}

// Frees everything the opening made and nulls each pointer, so repeated calls do no harm. With
// flush the delayed pictures are delivered first, otherwise they are lost.
void KTAVVideoEncoderX264::CloseEncoder(bool flush)
{
    CNoxThreadMutexLocker locker(GetEncoderMutex());
    // The picture goes first, so no frame is copied in while the encoder drains.
    if (mPicture != nullptr) {
        if (mPictureAllocated)
            x264_picture_clean(mPicture);
        mPictureAllocated = false;
        std::free(mPicture);
        mPicture = nullptr;
    }
    if (mEncoder != nullptr) {
        if (flush) {
            // A failed encode ends the drain early, and the encoder is closed all the same.
            for (int i = 0; i < kMaxFlushEncodes && x264_encoder_delayed_frames(mEncoder) > 0; ++i)
                if (!EncodePicture(nullptr, -1).Succeeded())
                    break;
        }
        x264_encoder_close(mEncoder);
        mEncoder = nullptr;
    }
    // Freed last, because deliveries during the drain still read the picture size from here.
    if (mParameters != nullptr) {
        x264_param_cleanup(mParameters);
        std::free(mParameters);
        mParameters = nullptr;
    }
}

// Opens a real encoder to learn what x264 makes of the request. It works on the unit's own
// parameters, picture and encoder and leaves them open; the next opening or CloseEncoder releases
// them. The lock spans build, opening and readback, so the values read belong to this trial.
KTAVResult KTAVVideoEncoderX264::TestConfiguration(const KTAVVideoEncoderConfiguration& requested,
                                                   KTAVVideoEncoderConfiguration& out, int64_t& grantedFields)
{
    grantedFields = kGrantedAll;
    KTAVVideoEncoderConfiguration local;
    KTAVResult result = CheckConfiguration(requested, local, grantedFields);
    if (!result.Succeeded())
        return result;
    out = local;
    CNoxThreadMutexLocker locker(GetEncoderMutex());
    result = BuildParameters(local, &mParameters);
    if (result.Succeeded())
        result = OpenEncoder(local, out);
    result = ReadBackConfiguration(mParameters, out);
    if (result.Succeeded())
        ReportConfigurationDifferences(local, out, grantedFields);
    return result;
}

// Overwrites each field that differs from x264's value and then returns OkButIncomplete. The
// comparison is exact, so rounding alone counts as a difference: 5999999 bps was passed on as 5999
// kbps and reads back as 5999000.
KTAVResult KTAVVideoEncoderX264::ReadBackConfiguration(const x264_param_t* parameters,
                                                       KTAVVideoEncoderConfiguration& configuration)
{
    if (parameters == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVResult result = KTAVResult::Ok;
    const auto take = [&result](auto& field, auto value) {
        if (field != value) {
            field = value;
            result = KTAVResult::OkButIncomplete;
        }
    };
    take(configuration.mWidth, static_cast<int32_t>(parameters->i_width));
    take(configuration.mHeight, static_cast<int32_t>(parameters->i_height));
    take(configuration.mBitrateBps, static_cast<int64_t>(parameters->rc.i_bitrate) * 1000);
    take(configuration.mMaxBitrateBps, static_cast<int64_t>(parameters->rc.i_vbv_max_bitrate) * 1000);
    take(configuration.mCBR, false);
    take(configuration.mFramerateFps,
         parameters->i_fps_den != 0 ? static_cast<double>(parameters->i_fps_num) / parameters->i_fps_den : 0.0);
    // The key frame interval is tested first, so a GOP length of 1 reads back as structure 0 even
    // if 1 or 2 was requested.
    const int32_t structure = parameters->i_keyint_max == 1 ? 0 : (parameters->i_bframe > 0 ? 2 : 1);
    take(configuration.mGOPStructure, structure);
    // Assigned directly, so a level chosen by the encoder does not by itself turn the result into
    // OkButIncomplete.
    configuration.mLevel = parameters->i_level_idc;
    return result;
}

// The source's auxiliary units: made on demand through the engine manager's
// unit registration, kept in slots, wired to the source, released on Deinit.

#include "engine/buffers/KTAVAudioFormatConfiguration.h"
#include "engine/buffers/KTAVConstantsAudioFormats.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVHDRHandlerFactoryInterface.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitRegistrationInterface.h"
#include "engine/units/KTAVUnitStateGuard.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstdio>

namespace {

// Filter and sink types are numbered separately: 2 means the video scaler in a
// KTAVFilterCreationDescriptor and the recorder in a KTAVSinkCreationDescriptor. The kind passed
// beside the type tells the two apart.
constexpr int32_t kFilterTypeVideoScaler = 2;
constexpr int32_t kFilterTypeVideoBufferConverter = 3;
constexpr int32_t kFilterTypeAudioConverter = 6;
constexpr int32_t kFilterTypeAudioEncoder = 7;
constexpr int32_t kFilterTypeAudioDelay = 9;
constexpr int32_t kFilterTypeAudioLevelmeter = 10;
constexpr int32_t kSinkTypeRecorder = 2;
constexpr int kHDRHandlerMode = 2;

// "%c%c%c%c", the first character from the lowest byte; a zero byte ends
// the text.
std::string FourCCText(KTAVFourCC fourCC)
{
    // The fifth byte holds the terminator that snprintf writes. 0x3231564E gives 'N' (0x4E), 'V'
    // (0x56), '1' (0x31) and '2' (0x32), hence "NV12".
    char text[5] = {};
    std::snprintf(text, sizeof(text), "%c%c%c%c", static_cast<char>(fourCC & 0xFF),
                  static_cast<char>((fourCC >> 8) & 0xFF), static_cast<char>((fourCC >> 16) & 0xFF),
                  static_cast<char>((fourCC >> 24) & 0xFF));
    return std::string(text);
}

} // namespace

// Replaces whatever the slot holds: the old unit is released before the new one is made, so a
// failed creation leaves the slot empty and not with the previous unit. A receiver needs init to
// be true, because a unit gets its pins in Init and ConnectOutputPin fails without them. With init
// false the caller sets properties first and calls Init itself, as StartSourceCopy does.
KTAVResult KTAVSource::CreateAuxiliaryUnit(KTAVAuxiliaryUnitSlot* slot, uint64_t kindAndType, const KTAVUnitPtr& owner,
                                           std::shared_ptr<KTAVMediaBufferDelegate> receiver, bool init)
{
    if (slot == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Held over release and creation, so a thread that takes the slot's mutex cannot meet the swap
    // half done. ReleaseAuxiliaryUnit locks the same mutex again on this thread, which requires a
    // recursive mutex.
    CNoxThreadMutexLocker locker(slot->GetMutex());
    ReleaseAuxiliaryUnit(slot, owner);

    // The low 32 bits carry the kind and the high 32 bits the type: 0x0000000900000001 splits into
    // kind 1 and type 9.
    const uint64_t kind = kindAndType & 0xFFFFFFFFu;
    const auto type = static_cast<int32_t>(kindAndType >> 32);
    KTAVResult result = KTAVResult::ErrInvalidParameter;
    KTAVUnitPtr unit;
    if (kind == kAuxiliaryKindSink) {
        if (receiver)
            KTAVAssertionFailed(); // a sink has no output pin to connect
        const KTAVSinkCreationDescriptor descriptor{type, 0, false, false};
        result = KTAVUnitRegistrationInterface::Get().CreateSink(descriptor, unit, owner, init);
    } else if (kind == kAuxiliaryKindFilter) {
        const KTAVFilterCreationDescriptor descriptor{type, false};
        result = KTAVUnitRegistrationInterface::Get().CreateFilter(descriptor, unit, owner, init);
    } else {
        KTAVAssertionFailed();
    }
    if (result.Succeeded())
        slot->SetUnit(unit);
    // The slot is filled before the connection is tried. If connecting fails, the caller gets that
    // error while the new unit stays in the slot until the next release or creation.
    if (result.Succeeded() && receiver)
        result = unit->ConnectOutputPin(0, receiver);
    return result;
}

// An empty slot counts as success, so releasing twice does no harm and CreateAuxiliaryUnit can
// call this without looking first. The registration is told only when the given owner is the
// unit's direct owner; with a null or different owner the unit is still paused, deinitialized and
// dropped from the slot.
KTAVResult KTAVSource::ReleaseAuxiliaryUnit(KTAVAuxiliaryUnitSlot* slot, const KTAVUnitPtr& owner)
{
    if (slot == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    CNoxThreadMutexLocker locker(slot->GetMutex());
    // This local reference keeps the unit alive until the function returns, after the
    // registration, the owner and the slot have let go of theirs.
    KTAVUnitPtr unit = slot->GetUnit();
    if (!unit)
        return KTAVResult::Ok;
    // Pausing has to come before Deinit, since SetUnitState refuses a unit that is already
    // uninitialized.
    unit->SetUnitState(KTAVUnitStatePaused);
    if (owner && unit->IsDirectlyOwnedBy(owner)) {
        KTAVUnitRegistrationInterface::Get().ReleaseUnit(unit);
        // A released unit would otherwise stay among the owner's children
        // and hear (and fail) every later state change.
        owner->RemoveChildUnit(unit);
    }
    unit->Deinit();
    slot->SetUnit(nullptr);
    return KTAVResult::Ok;
}

// Null has two causes: no converter in the slot, or a converter that has no input pin 0 because
// its pins were not created. Callers treat both as "nothing to deliver to".
std::shared_ptr<KTAVUnitInputPin> KTAVSource::GetVideoBufferConverterInput() const
{
    KTAVUnitPtr converter = mVideoBufferConverterSlot.GetUnit();
    return converter ? converter->GetInputPin(0) : nullptr;
}

// The first live unit wins. With the audio converter registered, a delay created later does not
// take its place; a new unit is accepted only once the old one has been destroyed, since the
// source holds it weakly.
void KTAVSource::UpdateConsumer(const KTAVUnitPtr& unit)
{
    std::lock_guard<std::mutex> lock(mConsumerMutex);
    if (mConsumer.expired())
        mConsumer = unit;
}

KTAVUnitPtr KTAVSource::GetConsumer() const
{
    std::lock_guard<std::mutex> lock(mConsumerMutex);
    return mConsumer.lock();
}

// Chooses a decoder unit for the codec and puts it in the decoder slot, wired to the converter's
// input. It returns OkNoDataChanged without touching the running decoder when that already has the
// chosen type, unless force is set. The buffer converter must have been created before.
KTAVResult KTAVSource::ConfigureVideoDecoder(int32_t decoderType, const KTAVVideoFormat& format, bool force)
{
    const KTAVFourCC fourCC = format.mFourCC;
    const bool h264 = fourCC == KTAVMakeFourCC("H264");
    const bool hevc = fourCC == KTAVMakeFourCC("H265") || fourCC == KTAVMakeFourCC("HEVC");
    if (!h264 && !hevc) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    // Written as a negated comparison so that NaN is caught as well as rates of 10 or less. The
    // check only asserts; configuration goes on.
    if (!(format.mFrameRate > 10.0))
        KTAVAssertionFailed();

    // The GPU of the source's pipeline; a source outside a pipeline has none.
    std::shared_ptr<KTAVGPUInterface> gpu;
    if (KTAVUnitPtr self = GetSelf())
        (void)KTAVUnitRegistrationInterface::Get().GetGPUForUnit(self, &gpu);
    const int32_t unitType = GetVideoDecoderTypeForCodec(fourCC, decoderType, gpu, GetSourceType());
    if (unitType == 0)
        KTAVAssertionFailed();

    KTAVUnitPtr existing = mVideoDecoderSlot.GetUnit();
    // An empty slot gives a null pointer here, which fails the test below and leads on to
    // creation.
    auto* existingFilter = dynamic_cast<KTAVFilter*>(existing.get());
    if (existingFilter != nullptr && existingFilter->GetFilterType() == unitType && !force)
        return KTAVResult::OkNoDataChanged;

    // A decoder that delivers nowhere is of no use: the converter comes first.
    std::shared_ptr<KTAVUnitInputPin> converterInput = GetVideoBufferConverterInput();
    if (!converterInput) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }

    KTAVUnitPtr self = GetSelf();
    // Lives until the function returns, so it spans both the release of the old decoder and the
    // creation of the new one.
    KTAVUnitStateGuard paused(KTAVUnitStatePaused, self, true);
    mDecoderUnitType.store(unitType, std::memory_order_relaxed);
    KTAVResult result = CreateAuxiliaryUnit(&mVideoDecoderSlot, MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, unitType),
                                            self, converterInput, true);
    if (result.Succeeded()) {
        // At most one of the two fields is non-zero after a success: H264 with decoder type 3
        // stores 3 and 0, HEVC with the same type stores 0 and 3.
        mVideoDecoderH264.store(h264 ? decoderType : 0, std::memory_order_relaxed);
        mVideoDecoderHEVC.store(h264 ? 0 : decoderType, std::memory_order_relaxed);
    }
    return result;
}

namespace {

// Stands in for a real stream when a decoder is chosen by setting alone. ConfigureVideoDecoder
// reads just the code and the frame rate from it, and 60.0 passes its check for more than 10. The
// array reference admits only literals of four characters plus the terminator.
KTAVVideoFormat DecoderProbeFormat(const char (&fourCC)[5])
{
    KTAVVideoFormat format;
    format.mFourCC = KTAVMakeFourCC(fourCC);
    format.mWidth = 3840;
    format.mHeight = 2160;
    format.mFrameRate = 60.0;
    format.mAspectNumerator = 16;
    format.mAspectDenominator = 9;
    format.mBitsPerPixel = 24;
    format.mStride = 0;
    return format;
}

} // namespace

// Passes force as false, so setting a value that leads to the same unit type keeps the current
// decoder.
void KTAVSource::SetVideoDecoderH264(int64_t decoderType)
{
    ConfigureVideoDecoder(static_cast<int32_t>(decoderType), DecoderProbeFormat("H264"), false);
}

void KTAVSource::SetVideoDecoderHEVC(int64_t decoderType)
{
    ConfigureVideoDecoder(static_cast<int32_t>(decoderType), DecoderProbeFormat("HEVC"), false);
}

// Keeps the decoder in its slot with its connection, so leaving standby needs no new unit. Without
// a decoder the call does nothing.
void KTAVSource::SetVideoDecoderStandby(bool standby)
{
    if (KTAVUnitPtr decoder = mVideoDecoderSlot.GetUnit())
        decoder->SetUnitState(standby ? KTAVUnitStatePaused : KTAVUnitStateRunning);
}

// Builds a fresh decoder of the type last chosen, without choosing again and without changing the
// stored H264 and HEVC values. Does nothing if there is no decoder to replace.
void KTAVSource::RecreateVideoDecoder()
{
    const int32_t unitType = GetDecoderUnitType();
    if (mVideoDecoderSlot.IsEmpty() || unitType == 0)
        return;
    std::shared_ptr<KTAVUnitInputPin> converterInput = GetVideoBufferConverterInput();
    if (!converterInput) {
        // Releasing first would leave the source without any decoder.
        KTAVAssertionFailed();
        return;
    }
    KTAVUnitPtr self = GetSelf();
    // CreateAuxiliaryUnit releases too, but by then finds the slot empty and goes straight on to
    // creation.
    ReleaseAuxiliaryUnit(&mVideoDecoderSlot, self);
    CreateAuxiliaryUnit(&mVideoDecoderSlot, MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, unitType), self,
                        converterInput, true);
}

// Must run before a decoder or scaler is made, as both connect to this unit's input pin. Without a
// receiver the converted buffers come back to the source itself.
KTAVResult KTAVSource::CreateVideoBufferConverter(std::shared_ptr<KTAVMediaBufferDelegate> receiver)
{
    KTAVResult result = KTAVResult::ErrUnknown;
    std::shared_ptr<KTAVMediaBufferDelegate> target = receiver ? std::move(receiver) : GetSelfAsDelegate();
    KTAVUnitPtr self = GetSelf();
    // Also guards mHDRHandler, which has no mutex of its own; both HDR getters take this one.
    CNoxThreadMutexLocker locker(mVideoBufferConverterSlot.GetMutex());
    result = CreateAuxiliaryUnit(&mVideoBufferConverterSlot,
                                 MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, kFilterTypeVideoBufferConverter), self,
                                 target, true);
    const KTAVHDRHandlerFactoryInterface* hdrHandlers = KTAVHDRHandlerFactoryInterface::GetInstalled();
    // The handler is made once and kept when the converter is created anew. It needs a converter,
    // an installed factory and a source that takes HDR without a firmware update; otherwise
    // mHDRHandler stays null and the result is unaffected.
    if (result.Succeeded() && !mHDRHandler && hdrHandlers != nullptr && GetSupportsHDRAsInput()
        && !GetRequiresFirmwareUpdateForHDR()) {
        auto source = std::static_pointer_cast<KTAVSource>(self);
        mHDRHandler = hdrHandlers->CreateHDRHandler(kHDRHandlerMode, source);
    }
    return result;
}

// The mutex covers only the read of the pointer. The caller gets no share in the handler's
// lifetime; code that keeps it longer should use GetHDRHandlerReference.
const HDRHandler* KTAVSource::GetHDRHandler() const
{
    CNoxThreadMutexLocker locker(mVideoBufferConverterSlot.GetMutex());
    return mHDRHandler.get();
}

std::shared_ptr<HDRHandler> KTAVSource::GetHDRHandlerReference() const
{
    CNoxThreadMutexLocker locker(mVideoBufferConverterSlot.GetMutex());
    return mHDRHandler;
}

// Hands out a copy under the settings mutex alone, so readers need not wait while a scaler is
// being created under the slot mutex. Where both mutexes are needed, the slot's is taken first.
KTAVSource::ScalerSettings KTAVSource::GetScalerSettings() const
{
    std::lock_guard<std::mutex> lock(mScalerSettingsMutex);
    return mScalerSettings;
}

// Creates the scaler on the first call and afterwards only changes its properties, in which case
// the result is OkNoDataChanged. The settings are recorded after the scaler exists, so a failed
// creation leaves them as they were.
KTAVResult KTAVSource::EnableVideoScaler(const KTCSizeInteger& resolution, bool highQuality, KTAVFourCC fourCC)
{
    CNoxThreadMutexLocker locker(mVideoScalerSlot.GetMutex());
    KTAVResult result = KTAVResult::OkNoDataChanged;
    KTAVUnitPtr scaler = mVideoScalerSlot.GetUnit();
    std::shared_ptr<KTAVUnitInputPin> converterInput;
    bool made = false;
    if (!scaler) {
        // The scaler feeds the converter, so that must exist first.
        converterInput = GetVideoBufferConverterInput();
        if (!converterInput) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        // Goes to the registration directly and not through CreateAuxiliaryUnit, because that
        // would connect the output before the properties below are set.
        const KTAVFilterCreationDescriptor descriptor{kFilterTypeVideoScaler, false};
        result = KTAVUnitRegistrationInterface::Get().CreateFilter(descriptor, scaler, GetSelf(), true);
        if (result.Succeeded()) {
            mVideoScalerSlot.SetUnit(scaler);
            made = true;
        }
    }
    if (!result.Succeeded())
        return result;

    const int32_t algorithm = KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().sourceVideoScaler;
    scaler->SetIntProperty(kKTAVPropAlgorithm, algorithm);
    scaler->SetIntProperty(kKTAVPropHighQuality, highQuality ? 2 : 0);
    scaler->SetSizeProperty(kKTAVPropDestinationSize, resolution);
    // Zero means no particular format: the scaler's property is left alone, though the zero is
    // still stored in the settings.
    if (fourCC != 0)
        scaler->SetStringProperty(kKTAVPropDestinationFourCC, FourCCText(fourCC));
    {
        std::lock_guard<std::mutex> lock(mScalerSettingsMutex);
        mScalerSettings.enabled = true;
        mScalerSettings.resolution = resolution;
        mScalerSettings.highQuality = highQuality;
        mScalerSettings.fourCC = fourCC;
    }
    // Connected last, so the converter gets nothing from a scaler that has not been configured. A
    // scaler that existed before already has its connection.
    if (made)
        result = scaler->ConnectOutputPin(0, converterInput);
    return result;
}

// Clears only the enabled flag. Resolution, quality and format remain, and
// SetVideoScalerEnabled(true) brings the scaler back with them.
KTAVResult KTAVSource::DisableVideoScaler()
{
    CNoxThreadMutexLocker locker(mVideoScalerSlot.GetMutex());
    KTAVResult result = ReleaseAuxiliaryUnit(&mVideoScalerSlot, GetSelf());
    std::lock_guard<std::mutex> lock(mScalerSettingsMutex);
    mScalerSettings.enabled = false;
    return result;
}

void KTAVSource::SetVideoScalerEnabled(bool enabled)
{
    // Works on a copy because both calls below lock the settings mutex themselves, and a
    // std::mutex must not be locked twice by one thread.
    const ScalerSettings settings = GetScalerSettings();
    if (enabled)
        EnableVideoScaler(settings.resolution, settings.highQuality, settings.fourCC);
    else
        DisableVideoScaler();
}

bool KTAVSource::GetVideoScalerEnabled() const
{
    return GetScalerSettings().enabled;
}

// While the scaler is off the size is merely remembered for the next enabling. While it is on, an
// equal size returns early and a new one is applied to the existing scaler.
void KTAVSource::SetVideoScalerResolution(const KTCSizeInteger& resolution)
{
    ScalerSettings settings;
    {
        CNoxThreadMutexLocker locker(mVideoScalerSlot.GetMutex());
        settings = GetScalerSettings();
        if (settings.enabled && resolution.width == settings.resolution.width
            && resolution.height == settings.resolution.height)
            return;
    }
    if (settings.enabled)
        EnableVideoScaler(resolution, settings.highQuality, settings.fourCC);
    // Stores the value for the disabled case as well, in which EnableVideoScaler was not called.
    std::lock_guard<std::mutex> lock(mScalerSettingsMutex);
    mScalerSettings.resolution = resolution;
}

KTCSizeInteger KTAVSource::GetVideoScalerResolution() const
{
    return GetScalerSettings().resolution;
}

void KTAVSource::SetVideoScalerHighQuality(bool highQuality)
{
    ScalerSettings settings;
    {
        CNoxThreadMutexLocker locker(mVideoScalerSlot.GetMutex());
        settings = GetScalerSettings();
    }
    // Unlike the resolution, an equal value returns early whether or not the scaler is on, as
    // there is nothing to store either.
    if (settings.highQuality == highQuality)
        return;
    if (settings.enabled)
        EnableVideoScaler(settings.resolution, highQuality, settings.fourCC);
    std::lock_guard<std::mutex> lock(mScalerSettingsMutex);
    mScalerSettings.highQuality = highQuality;
}

bool KTAVSource::GetVideoScalerHighQuality() const
{
    return GetScalerSettings().highQuality;
}

KTAVFourCC KTAVSource::GetVideoScalerFourCC() const
{
    return GetScalerSettings().fourCC;
}

// Converted audio returns to the source, which is the receiver. The converter's target format is
// the default float format, set after creation.
KTAVResult KTAVSource::CreateAudioConverter()
{
    KTAVResult result =
        CreateAuxiliaryUnit(&mAudioConverterSlot, MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, kFilterTypeAudioConverter),
                            GetSelf(), GetSelfAsDelegate(), true);
    if (!result.Succeeded())
        return result;
    KTAVUnitPtr converter = mAudioConverterSlot.GetUnit();
    if (!converter)
        return result;
    converter->SetJsonProperty(kKTAVPropAudioFormatConfiguration,
                               KTAVAudioFormatConfiguration(KTAVDefaultAudioFormatFloat).ToJSON());
    // Reaches only the pins that exist at the time of the call, so it has to follow a creation
    // with init set to true.
    converter->SetPreserveBuffer(true);
    UpdateConsumer(converter);
    return result;
}

KTAVResult KTAVSource::CreateAudioDelay()
{
    KTAVResult result =
        CreateAuxiliaryUnit(&mAudioDelaySlot, MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, kFilterTypeAudioDelay),
                            GetSelf(), GetSelfAsDelegate(), true);
    if (result.Succeeded())
        UpdateConsumer(mAudioDelaySlot.GetUnit());
    return result;
}

// Has no receiver: the level meter's output pin stays unconnected and the unit only takes audio
// in.
KTAVResult KTAVSource::CreateAudioLevelmeter()
{
    KTAVResult result = CreateAuxiliaryUnit(
        &mAudioLevelmeterSlot, MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, kFilterTypeAudioLevelmeter), GetSelf(),
        nullptr, true);
    if (result.Succeeded())
        UpdateConsumer(mAudioLevelmeterSlot.GetUnit());
    return result;
}

// The receiver is whatever should get the encoded audio; StartSourceCopy passes the recorder's
// second input pin.
KTAVResult KTAVSource::CreateAudioEncoder(std::shared_ptr<KTAVMediaBufferDelegate> receiver)
{
    KTAVResult result =
        CreateAuxiliaryUnit(&mAudioEncoderSlot, MakeAuxiliaryKindAndType(kAuxiliaryKindFilter, kFilterTypeAudioEncoder),
                            GetSelf(), std::move(receiver), true);
    if (result.Succeeded())
        UpdateConsumer(mAudioEncoderSlot.GetUnit());
    return result;
}

// The order matters: create the recorder without Init, set its properties, initialize it, then
// make the encoder that feeds it, and last pass on the source's state. A failure skips the
// remaining steps and is returned.
KTAVResult KTAVSource::StartSourceCopy(const std::string& fileName, int32_t trackSelection)
{
    KTAVResult result = CreateAuxiliaryUnit(&mSourceCopyRecorderSlot,
                                            MakeAuxiliaryKindAndType(kAuxiliaryKindSink, kSinkTypeRecorder), GetSelf(),
                                            nullptr, false);
    KTAVUnitPtr recorder = mSourceCopyRecorderSlot.GetUnit();
    if (result.Succeeded() && recorder) {
        ConfigureSourceCopyRecorder(fileName, trackSelection);
        result = recorder->Init();
    }
    // Pin 1 exists only after the recorder's Init, so the encoder cannot be made earlier. A source
    // without audio gets no encoder.
    if (result.Succeeded() && recorder && HasAudio())
        result = CreateAudioEncoder(recorder->GetInputPin(1));
    if (result.Succeeded() && recorder) {
        // Only a live state is handed on: setting "Uninitialized" would mark
        // the new units so without tearing them down.
        const KTAVUnitState state = GetUnitState();
        if (state == KTAVUnitStatePaused || state == KTAVUnitStateRunning) {
            // The recorder changes state before the encoder, so the receiving end is set first.
            recorder->SetUnitState(state);
            if (KTAVUnitPtr encoder = mAudioEncoderSlot.GetUnit())
                encoder->SetUnitState(state);
        }
    }
    return result;
}

// Needs a recorder in the slot that has not been initialized yet; StartSourceCopy calls Init right
// after this.
KTAVResult KTAVSource::ConfigureSourceCopyRecorder(const std::string& fileName, int32_t trackSelection)
{
    KTAVUnitPtr recorder = mSourceCopyRecorderSlot.GetUnit();
    if (!recorder) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVRecordingSettings recording = KTAVEngineSettingsProviderInterface::Get().GetEngineSettings().recording;
    recorder->SetStringProperty(kKTAVPropRecordingType, kKTAVRecordingTypeMP4);
    recorder->SetStringProperty(kKTAVPropRecordingPath, recording.mRecordingFolder);
    recorder->SetStringProperty(kKTAVPropRecordingFileName, fileName);
    recorder->SetIntProperty(kKTAVPropTrackSelection, trackSelection);
    recorder->SetBoolProperty(kKTAVPropRecordingEnableRecording, true);
    // Track selections 2 and 3 switch the cache off whatever the settings say; other selections
    // follow mEnableGOPCache.
    const bool gopCache = (trackSelection == 2 || trackSelection == 3) ? false : recording.mEnableGOPCache;
    recorder->SetBoolProperty(kKTAVPropRecordingEnableGOPCache, gopCache);
    return KTAVResult::Ok;
}

// The encoder goes first because it delivers into the recorder. Only the recorder's result is
// returned, and without a running copy both slots are empty and the result is Ok.
KTAVResult KTAVSource::StopSourceCopy()
{
    KTAVUnitPtr self = GetSelf();
    ReleaseAuxiliaryUnit(&mAudioEncoderSlot, self);
    return ReleaseAuxiliaryUnit(&mSourceCopyRecorderSlot, self);
}

// Reports on input pin 0 of the unit chosen by UpdateConsumer. With no live consumer or no such
// pin the result is ErrNoData and the caller's structure is left untouched.
KTAVResult KTAVSource::GetConsumerInputStatistics(KTAVQueueStatistics* statistics)
{
    if (statistics == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVQueueStatistics local;
    KTAVResult result = KTAVResult::ErrNoData;
    if (KTAVUnitPtr consumer = GetConsumer()) {
        if (std::shared_ptr<KTAVUnitInputPin> pin = consumer->GetInputPin(0)) {
            pin->GetQueueStatistics(&local);
            *statistics = local;
            result = KTAVResult::Ok;
        }
    }
    return result;
}

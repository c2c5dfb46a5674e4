#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/core/KTAVConstantsFileNames.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/containers/KTAVMultiplexerStrategyMP4.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <array>
#include <cstring>

namespace {

constexpr const char* kUnitName = "KTAVMultiplexerMP4";

// One ADTS frame (AAC LC, 48 kHz, two channels, no CRC, 597 bytes): a
// channel pair of silence, three fill elements of zero bytes and the end
// element, written out from its runs. The gap repair writes it into
// recordings, so it must be a frame decoders accept: one that stops short
// of its end element is refused and breaks the recording's audio.
std::array<uint8_t, KTAVMultiplexerMP4Filter::kSilentAacFrameSize> MakeSilentAacFrame()
{
    std::array<uint8_t, KTAVMultiplexerMP4Filter::kSilentAacFrameSize> frame{};
    size_t at = 0;
    auto put = [&frame, &at](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            frame[at++] = b;
    };
    auto zeros = [&at](size_t count) { at += count; };
    put({0xFF, 0xF1, 0x4C, 0x80, 0x4A, 0xBF, 0xFC});
    put({0x21, 0x10, 0x04, 0x60, 0x8C, 0x1B, 0xEC, 0x80});
    zeros(191);
    put({0x37, 0xD9});
    zeros(192);
    put({0x6F, 0xB4});
    zeros(194);
    put({0xE0});
    return frame;
}

} // namespace

KTAVMultiplexerMP4Filter::KTAVMultiplexerMP4Filter(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVMultiplexer(kUnitName, KTAVMultiplexer::GetPropertyList(), descriptor, 2, 1)
{
    // The GOP cache's key-frame test reads the bitstream.
    InstallBitstreamSyncFrameTests();
}

KTAVMultiplexerMP4Filter::~KTAVMultiplexerMP4Filter()
{
    KTAVDeinitAtDestruction(*this, [this] { KTAVMultiplexerMP4Filter::Deinit(); });
}

const uint8_t* KTAVMultiplexerMP4Filter::GetSilentAacFrame()
{
    static const auto frame = MakeSilentAacFrame();
    return frame.data();
}

KTAVResult KTAVMultiplexerMP4Filter::Init()
{
    KTAVAssertionFailed();
    return KTAVResult(KTAVResult::ErrNotImplemented);
}

KTAVResult KTAVMultiplexerMP4Filter::InitWithOutputFile(const KTAVFileInterfacePtr& file, const std::string& path)
{
    KTAVResult result = KTAVMultiplexer::Init();
    if (result.Succeeded()) {
        KTAVManager* manager = KTAVManager::GetInstance();
        const KTAVEngineSettings settings = manager ? manager->GetEngineSettings() : KTAVEngineSettings();
        // A recording keeps room at its start for a 'moov' that a full disk
        // would refuse behind the media; a timeshift ring needs none.
        SetMoovRoom(path.find(kKTAVTidebankFilePart) == std::string::npos ? kRecordingMoovRoom : 0);
        result = Open(file, path, settings.timeshift);
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVMultiplexerMP4Filter::Deinit()
{
    if (!IsInitialized())
        return;
    // New buffers are refused and a flush under way ends first; the mux
    // thread stops before the last buffers are written, so nothing reaches
    // the writer after the file is finished.
    StoreUnitState(KTAVUnitStatePaused);
    WaitForFlush();
    StopMuxThread();
    WriteQueuedBuffers();
    StoreUnitState(KTAVUnitStateUninitialized);
    Close(GetThumbnailPath());
    KTAVMultiplexer::Deinit();
}

int KTAVMultiplexerMP4Filter::GetTrackSelection() const { return KTAVMultiplexerMP4::GetTrackSelection(); }
void KTAVMultiplexerMP4Filter::SetTrackSelection(int selection) { KTAVMultiplexerMP4::SetTrackSelection(selection); }
std::string KTAVMultiplexerMP4Filter::GetVideoCodec() const { return GetVideoCodecText(); }
void KTAVMultiplexerMP4Filter::SetVideoCodec(const std::string& codec) { KTAVMultiplexerMP4::SetVideoCodec(codec); }
int KTAVMultiplexerMP4Filter::GetAudioCodec() const { return KTAVMultiplexerMP4::GetAudioCodec(); }
void KTAVMultiplexerMP4Filter::SetAudioCodec(int codec) { KTAVMultiplexerMP4::SetAudioCodec(codec); }

KTAVResult KTAVMultiplexerMP4Filter::MultiplexVideoBuffer(std::shared_ptr<KTAVCompressedData> buffer)
{
    if (!IsInitialized())
        return KTAVResult(KTAVResult::ErrNotInitialized);
    WriteBufferToOutputPin(0, buffer);
    const KTAVDuration projected = GetProjectedTotals().videoDuration;
    return WriteVideoBuffer(buffer, &projected);
}

KTAVResult KTAVMultiplexerMP4Filter::MultiplexAudioBuffer(std::shared_ptr<KTAVCompressedData> buffer)
{
    if (!IsInitialized())
        return KTAVResult(KTAVResult::ErrNotInitialized);
    WriteBufferToOutputPin(0, buffer);
    const KTAVDuration projected = GetProjectedTotals().audioDuration;
    return WriteAudioBuffer(buffer, &projected);
}

void KTAVMultiplexerMP4Filter::ConfigureMultiplexMode()
{
    SetMultiplexMode(GetEnableGOPCache() ? 1 : 0, std::make_shared<KTAVMultiplexerStrategyMP4>());
}

bool KTAVMultiplexerMP4Filter::IsMultiplexModeSupported(int mode) { return mode == 0 || mode == 1; }

KTAVResult KTAVMultiplexerMP4Filter::GetWrittenTotals(KTAVMultiplexerTotals& totals)
{
    CNoxThreadMutexLocker lock(mWriterMutex);
    // A track the selection leaves out never gets a format: counting it as
    // missing would leave a one-track recording's progress unknown for good.
    const int32_t selection = KTAVMultiplexerMP4::GetTrackSelection();
    bool complete = true;
    totals = KTAVMultiplexerTotals();
    if (HasVideoFormat()) {
        const double frameDuration = VideoFrameDuration90k();
        totals.videoFrames = static_cast<int32_t>(mVideoTrack.fSamplesSinceDeltaChange);
        totals.videoDuration = KTAVDuration(static_cast<int64_t>(
            (totals.videoFrames * frameDuration / 90000.0 +
             static_cast<double>(mVideoTrack.fAccumulatedDuration.GetMicroseconds()) / 1000000.0) *
            1000000.0));
    } else if (selection != 3) {
        complete = false;
    }
    // An index without a rate cannot give a frame duration.
    const int32_t rate =
        mAudioConfiguration.fValid ? AacSampleRateFromIndex(mAudioConfiguration.fSamplingFrequencyIndex) : 0;
    if (rate > 0) {
        const double frameDuration = 92160000.0 / rate;
        totals.audioFrames = static_cast<int32_t>(mAudioTrack.fSamplesSinceDeltaChange);
        totals.audioDuration = KTAVDuration(static_cast<int64_t>(
            (totals.audioFrames * frameDuration / 90000.0 +
             static_cast<double>(mAudioTrack.fAccumulatedDuration.GetMicroseconds()) / 1000000.0) *
            1000000.0));
    } else if (selection != 2) {
        complete = false;
    }
    return KTAVResult(complete ? KTAVResult::Ok : KTAVResult::ErrNotInitialized);
}

KTAVResult KTAVMultiplexerMP4Filter::CreateSilentAudioBuffer(KTAVDuration duration, KTAVMediaBufferPtr* output)
{
    if (output == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    auto buffer = KTAVCompressedData::GetDataBuffer(GetFriendlyName(), kSilentAacFrameSize, nullptr);
    if (!buffer)
        return KTAVResult(KTAVResult::ErrNoData);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = buffer->LockWrite(&ram);
    if (result.Succeeded()) {
        std::memcpy(ram->GetData(), GetSilentAacFrame(), kSilentAacFrameSize);
        ram->SetSize(kSilentAacFrameSize);
        buffer->UnlockWrite();
    }
    buffer->SetDuration(duration);
    *output = buffer;
    return result;
}

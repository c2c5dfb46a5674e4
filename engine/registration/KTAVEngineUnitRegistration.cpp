/*
 * Fills the unit type registry and connects the layers and pipelines that the engine manager
 * reaches through hooks. Each registration ties a class to a type code within its kind (filter,
 * source, sink or video encoder), and some carry the Platform tier as well. After the units come
 * the Install calls and the default USB device, and last the two pipeline factories given to the
 * manager. The registry and the manager are shared singletons, so what is entered here serves the
 * whole process.
 */
#include "engine/registration/KTAVEngineUnitRegistration.h"

#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/containers/KTAVMultiplexerMpegTs.h"
#include "engine/devices/KTAVDevicePlatformServices.h"
#include "engine/devices/KTAVSourceAudioTestGenerator.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/devices/KTAVSourceVideoCaptureAVFoundation.h"
#include "engine/devices/KTAVSourceVideoTest.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipelinePlayback.h"
#include "engine/pipelines/KTAVPipelinePreview.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/processing/HDRHandlerFactory.h"
#include "engine/processing/KTAVAudioConverter.h"
#include "engine/processing/KTAVAudioLevelmeter.h"
#include "engine/processing/KTAVAudioMixerPCM.h"
#include "engine/processing/KTAVFilterDelay.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "engine/recording/KTAVRecordingServices.h"
#include "engine/recording/KTAVSinkRecorder.h"
#include "engine/recording/KTAVSourceFilePlayer.h"
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"
#include "engine/sinks/KTAVSinkAudioSQLiteWriter.h"
#include "engine/sinks/KTAVSinkPreview.h"
#include "engine/sinks/KTAVSinkVideoRendererMetal.h"
#include "engine/sinks/KTAVSinkNDI.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "engine/usb/KTAVSourceVideoCaptureUSB.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"

namespace {

// Codes are separate for each kind of unit: 1 is the processor among filters, the test generator
// among sources, the preview among sinks and x264 among video encoders. A new code therefore has
// to be free only within its own kind.
constexpr int32_t kProcessorFilterType = 1;
constexpr int32_t kVideoScalerFilterType = 2;
constexpr int32_t kVideoBufferConverterFilterType = 3;
constexpr int32_t kVideoMixerFilterType = 4;
constexpr int32_t kAacEncoderFilterType = 7;
constexpr int32_t kAudioMixerFilterType = 8;
constexpr int32_t kDelayFilterType = 9;
constexpr int32_t kAudioLevelmeterFilterType = 10;
constexpr int32_t kMpegTsMultiplexerFilterType = 11;
constexpr int32_t kMP4MultiplexerFilterType = 12;
constexpr int32_t kH264DecoderFilterType = 13;
constexpr int32_t kAacDecoderFilterType = 21;
// Source codes, passed to RegisterSource; the file player and the two capture sources bring theirs
// as kSourceType in their own classes.
constexpr int32_t kSourceTypeTestGenerator = 1;
constexpr int32_t kSourceTypeAudioTestGenerator = 6;
constexpr int32_t kSourceTypeVideoTestGenerator = 7;
// Sink codes, passed to RegisterSink; the recorder and the audio writer define theirs in their own
// classes.
constexpr int32_t kSinkTypeNDI = 8;
constexpr int32_t kSinkTypePreview = 1;
constexpr int32_t kSinkTypeMetalVideoRenderer = 3;
constexpr int32_t kSinkTypeAudioUnitRenderer = 5;
// Video encoder codes, passed to RegisterVideoEncoder; the AAC encoder is not among them, because
// it is registered as a filter under 7.
constexpr int32_t kEncoderTypeX264 = 1;
constexpr int32_t kEncoderTypeVideoToolbox = 6;
// A filter code in spite of its place beside the encoder codes: it goes to RegisterFilter and must
// differ from the other filter codes.
constexpr int32_t kVideoToolboxDecoderFilterType = 20;

} // namespace

void KTAVRegisterEngineUnits()
{
    KTAVUnitTypeRegistry& registry = KTAVUnitTypeRegistry::GetInstance();
    // The template argument names the class and the function argument its code. With no tier
    // given, the entry goes to the registry's default tier.
    registry.RegisterFilter<KTAVProcessor>(kProcessorFilterType);
    registry.RegisterFilter<KTAVVideoScaler>(kVideoScalerFilterType);
    registry.RegisterFilter<KTAVVideoBufferConverter>(kVideoBufferConverterFilterType);
    registry.RegisterFilter<KTAVVideoMixer>(kVideoMixerFilterType);
    // The code comes from the class itself, so a change there reaches this entry without an edit
    // here.
    registry.RegisterFilter<KTAVAudioConverter>(KTAVAudioConverter::kFilterType);
    registry.RegisterFilter<KTAVAudioMixerPCM>(kAudioMixerFilterType);
    registry.RegisterFilter<KTAVFilterDelay>(kDelayFilterType);
    registry.RegisterFilter<KTAVAudioLevelmeter>(kAudioLevelmeterFilterType);
    registry.RegisterFilter<KTAVMultiplexerMpegTs>(kMpegTsMultiplexerFilterType);
    registry.RegisterFilter<KTAVMultiplexerMP4Filter>(kMP4MultiplexerFilterType);
    // The codec library's software decoders and AAC encoder.
    registry.RegisterFilter<KTAVAudioEncoderAacMainConcept>(kAacEncoderFilterType);
    // The software H.264 decoder has code 13 and the VideoToolbox one below has 20, so a caller
    // picks between them by code.
    registry.RegisterFilter<KTAVVideoDecoderH264_MainConcept>(kH264DecoderFilterType);
    registry.RegisterFilter<KTAVAudioDecoderAAC_MainConcept>(kAacDecoderFilterType);
    registry.RegisterSource<KTAVSourceTest>(kSourceTypeTestGenerator);
    registry.RegisterSource<KTAVSourceAudioTestGenerator>(kSourceTypeAudioTestGenerator);
    registry.RegisterSource<KTAVSourceVideoTest>(kSourceTypeVideoTestGenerator);
    registry.RegisterSource<KTAVSourceFilePlayer>(KTAVSourceFilePlayer::kSourceType);
    registry.RegisterSink<KTAVSinkPreview>(kSinkTypePreview);
    registry.RegisterSink<KTAVSinkRecorder>(KTAVSinkRecorder::kSinkType);
    // Nothing asks for the audio writer sink.
    registry.RegisterSink<KTAVSinkAudioSQLiteWriter>(KTAVSinkAudioSQLiteWriter::kSinkType);
    // The capture sources, the NDI output and the two renderers are units the
    // platform hook makes.
    registry.RegisterSource<KTAVSourceVideoCaptureUSB>(KTAVSourceVideoCaptureUSB::kSourceType,
                                                       KTAVUnitTypeRegistry::Tier::Platform);
    registry.RegisterSource<KTAVSourceVideoCaptureAVFoundation>(KTAVSourceVideoCaptureAVFoundation::kSourceType,
                                                                KTAVUnitTypeRegistry::Tier::Platform);
    // First of two entries for this sink under code 8: this one is in the Platform tier, the later
    // one in the default tier. Both are needed for the sink to be made with or without the
    // platform hook.
    registry.RegisterSink<KTAVSinkNDI>(kSinkTypeNDI, KTAVUnitTypeRegistry::Tier::Platform);
    registry.RegisterSink<KTAVSinkVideoRendererMetal>(kSinkTypeMetalVideoRenderer, KTAVUnitTypeRegistry::Tier::Platform);
    registry.RegisterSink<KTAVSinkAudioRendererAudioUnit>(kSinkTypeAudioUnitRenderer,
                                                          KTAVUnitTypeRegistry::Tier::Platform);
    // So are the video encoders and the hardware video decoder.
    registry.RegisterVideoEncoder<KTAVVideoEncoderX264>(kEncoderTypeX264, KTAVUnitTypeRegistry::Tier::Platform);
    // The NDI sink and the x264 encoder are portable too: the factories make
    // them when the platform hook gives none.
    registry.RegisterSink<KTAVSinkNDI>(kSinkTypeNDI);
    // Encoder code 1 again, now in the default tier, beside the Platform entry above.
    registry.RegisterVideoEncoder<KTAVVideoEncoderX264>(kEncoderTypeX264);
    // VideoToolbox is entered in the Platform tier alone, so unlike x264 it has no portable entry
    // to fall back on.
    registry.RegisterVideoEncoder<KTAVVideoEncoderVideoToolbox>(kEncoderTypeVideoToolbox,
                                                                KTAVUnitTypeRegistry::Tier::Platform);
    registry.RegisterFilter<KTAVVideoDecoderVideoToolbox>(kVideoToolboxDecoderFilterType,
                                                          KTAVUnitTypeRegistry::Tier::Platform);
    // The sources' HDR detection and the video scaler's strategies.
    HDRHandlerFactory::Install();
    KTAVVideoScalerStrategyFactory::Install();
    // The device and recording layers the engine manager reaches.
    KTAVDevicePlatformServices::Install();
    KTAVRecordingServices::Install();
    // The USB host presents its capture device unless told otherwise.
    IOUSBSimulatedSorrelDevice::PresentDefaultDevice(kKTAVMakerUSBVendorID);
    // The preview pipeline the manager starts.
    KTAVManager::GetInstance()->SetPreviewPipelineFactory(
        [](const KTAVPipelinePreviewParams& parameters) -> KTAVUnitPtr {
            // Each call makes a new pipeline and hands it back as a shared pointer. The lambda
            // captures nothing, so it can be kept and called long after this function has
            // returned.
            return std::make_shared<KTAVPipelinePreview>(parameters);
        });
    // The playback pipelines of a played file and of the timeshift.
    KTAVManager::GetInstance()->SetPlaybackPipelineFactory(
        [](const KTAVPlaybackPipelineParameters& parameters) -> KTAVUnitPtr {
            // The four values are matched by position, not by name, so their order here must
            // follow that of KTAVPipelinePlaybackParams. One factory serves both uses, with
            // forTimeshift telling them apart.
            return std::make_shared<KTAVPipelinePlayback>(KTAVPipelinePlaybackParams{
                parameters.createPreviewSink, parameters.previewTarget, parameters.forTimeshift, parameters.filePath});
        });
}

/*
 * Adds one read-write Bool property, backed by an atomic flag, to the property map taken from
 * KTAVSink, and passes the finished map to the recorder base when a renderer is constructed.
 */
#include "tests/support/KTAVTestAudioRenderer.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVTestAudioRenderer::KTAVTestAudioRenderer(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVPropertyRecorder<KTAVTestSink>("KTAVSinkAudioRendererAudioUnit", GetPropertyList(), descriptor)
{
}

const KVCMap* KTAVTestAudioRenderer::GetPropertyList()
{
    // The function-local static is built on the first call, and later calls return the same map.
    static const KVCMap* map = KVCMapBuilder<KTAVTestAudioRenderer>(KTAVSink::GetPropertyList())
                                   .Bool(kKTAVPropAudioMute, KVCPropertyAccessReadWrite,
                                         &KTAVTestAudioRenderer::SetAudioMute, &KTAVTestAudioRenderer::GetAudioMute)
                                   .Build();
    return map;
}

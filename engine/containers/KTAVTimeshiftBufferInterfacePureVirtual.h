#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/containers/MP4Track.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"

// The reading side of an MP4 file, sample by sample: what a finished file's
// reader and the writer's read-back both offer.
class KTAVTimeshiftBufferInterfacePureVirtual {
public:
    virtual KTAVResult InitTimeshiftBufferInterface(const std::string& path) = 0;
    virtual void DeinitTimeshiftBufferInterface() = 0;
    virtual bool IsTimeshiftBufferOpen() const = 0;
    virtual KTAVVideoFormat GetVideoFormat() const = 0;
    virtual KTAVAudioFormat GetAudioFormat() const = 0;
    // The video stream's record: the HEVCStreamInfo for HEVC, the
    // H264StreamInfo for H.264, null otherwise.
    virtual const void* GetCodecInfo() const = 0;
    virtual size_t GetCodecInfoSize() const = 0;
    virtual KTAVDuration GetTimeshiftOffset() const = 0;
    virtual KTAVDuration GetRecordedDuration() const = 0;
    virtual KTAVResult SetPosition(KTAVTimestamp& position) = 0;
    virtual KTAVResult ReadVideo(KTAVMediaBufferPtr& buffer) = 0;
    virtual KTAVResult ReadAudio(KTAVMediaBufferPtr& buffer) = 0;
    virtual KTAV_MP4::MP4Track& GetVideoTrack() = 0;
    virtual KTAV_MP4::MP4Track& GetAudioTrack() = 0;
    virtual KTAVResult ReadData(uint64_t offset, uint8_t* destination, uint64_t size) = 0;

protected:
    ~KTAVTimeshiftBufferInterfacePureVirtual() = default;
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CQtAtom.h"
#include "engine/containers/KTAVTimeshiftBufferInterface.h"
#include "engine/containers/MP4TrackMux.h"
#include "engine/core/KTAVFile.h"

// Reads a finished MP4 recording back: the 'moov' in memory, one video
// (H.264 or HEVC) and one audio (AAC) track with their formats and sample
// tables, served sample by sample through the timeshift buffer interface.
// Always owned through a shared pointer (made by Create): reading the 'moov'
// hands the file on as a shared file object.
class KTAVDemultiplexerMP4 : public KTAVFile,
                             public KTAVTimeshiftBufferInterface,
                             public std::enable_shared_from_this<KTAVFile> {
public:
    static std::shared_ptr<KTAVDemultiplexerMP4> Create();
    ~KTAVDemultiplexerMP4() override;

    // The file's own open, then the tables; read positions at the start.
    KTAVResult Open(const std::string& path, bool readWrite) override;
    // Frees the 'moov' copy and closes; OkNoDataChanged when nothing is open.
    KTAVResult Close() override;

    KTAVResult InitTimeshiftBufferInterface(const std::string& path) override;
    void DeinitTimeshiftBufferInterface() override;
    KTAVVideoFormat GetVideoFormat() const override { return mVideoFormat; }
    KTAVAudioFormat GetAudioFormat() const override { return mAudioFormat; }
    const void* GetCodecInfo() const override;
    size_t GetCodecInfoSize() const override;
    KTAVDuration GetTimeshiftOffset() const override { return KTAVDuration(0); }
    KTAVDuration GetRecordedDuration() const override { return mDuration; }
    KTAV_MP4::MP4Track& GetVideoTrack() override { return mVideoTrack; }
    KTAV_MP4::MP4Track& GetAudioTrack() override { return mAudioTrack; }
    bool HasVideoTrack() const { return mVideoTrack.GetTrackKind() == 1; }
    bool HasAudioTrack() const { return mAudioTrack.GetTrackKind() == 2; }
    // Ok for all bytes, OkButIncomplete for fewer, ErrNoData for none.
    KTAVResult ReadData(uint64_t offset, uint8_t* destination, uint64_t size) override;

    // One track as a raw stream: Annex B video or ADTS frames.
    KTAVResult DumpTrack(KTAV_MP4::MP4Track& track, const std::string& outputPath);

    static KTAVResult DetectVideoCodec(MP4_ATOM_POINTER stsd, uint32_t& fourCC);
    static KTAVResult ReadVideoFormatAVC(MP4_ATOM_POINTER stsd, H264StreamInfo& outAVCInfo);
    static KTAVResult ReadVideoFormatHEVC(MP4_ATOM_POINTER stsd, HEVCStreamInfo& outHEVCInfo);
    static KTAVResult ReadAudioFormatAAC(MP4_ATOM_POINTER stsd, AdtsHeader& outAACInfo);

private:
    KTAVDemultiplexerMP4();
    KTAVResult ReadTables();

    KTAVDuration mDuration{0};
    KTAV_MP4::MP4TrackMux mVideoTrack;
    KTAV_MP4::MP4TrackMux mAudioTrack;
    KTAVVideoFormat mVideoFormat;
    KTAVAudioFormat mAudioFormat{48000, 2, KTAVAudioSampleTypeFloat, 0, false};
    uint8_t* mMoov = nullptr;
    H264StreamInfo mH264Info;
    HEVCStreamInfo mHEVCInfo;
};

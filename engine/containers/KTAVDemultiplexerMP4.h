#pragma once

#include <atomic>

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

    // The file's own open, then the tables; read positions at the start. A
    // file with no track that can be read is refused (ErrInvalidFormat); a
    // track without a sample table is left out. Calls of the demultiplexer
    // answer a failed allocation with ErrInsufficientMemory.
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

    // The file player's view of the tracks' edit lists: sample times on the
    // presentation time line (the decodable head kept before a cut's start
    // gets negative times) and no sample from an edit's end on. Off unless
    // set: the remux copies every sample as stored, edits included.
    void SetPresentsEdits(bool presents) { mPresentsEdits = presents; }
    KTAVResult SetPosition(KTAVTimestamp& position) override;
    KTAVResult ReadVideo(KTAVMediaBufferPtr& buffer) override;
    KTAVResult ReadAudio(KTAVMediaBufferPtr& buffer) override;

    // One track as a raw stream: Annex B video or ADTS frames.
    KTAVResult DumpTrack(KTAV_MP4::MP4Track& track, const std::string& outputPath);

    static KTAVResult DetectVideoCodec(MP4_ATOM_POINTER stsd, uint32_t& fourCC);
    static KTAVResult ReadVideoFormatAVC(MP4_ATOM_POINTER stsd, H264StreamInfo& outAVCInfo);
    static KTAVResult ReadVideoFormatHEVC(MP4_ATOM_POINTER stsd, HEVCStreamInfo& outHEVCInfo);
    static KTAVResult ReadAudioFormatAAC(MP4_ATOM_POINTER stsd, AdtsHeader& outAACInfo);

private:
    KTAVDemultiplexerMP4();
    KTAVResult ReadTables();
    // The bodies of the public calls of the same purpose, which turn a
    // failed allocation into a refusal.
    KTAVResult InitOrRefuse(const std::string& path);
    KTAVResult ReadFromFile(uint64_t offset, uint8_t* destination, uint64_t size);
    KTAVResult Position(KTAVTimestamp& position);
    KTAVResult Dump(KTAV_MP4::MP4Track& track, const std::string& outputPath);

    // A track's edit in microseconds: presentation from `start` of its
    // media for `duration`; no edit while the duration is negative.
    struct Edit {
        int64_t start = 0;
        int64_t duration = -1;
    };
    KTAVResult ReadPresented(const Edit& edit, KTAVResult result, KTAVMediaBufferPtr& buffer) const;

    KTAVDuration mDuration{0};
    Edit mVideoEdit;
    Edit mAudioEdit;
    std::atomic<bool> mPresentsEdits{false};
    KTAV_MP4::MP4TrackMux mVideoTrack;
    KTAV_MP4::MP4TrackMux mAudioTrack;
    KTAVVideoFormat mVideoFormat;
    KTAVAudioFormat mAudioFormat{48000, 2, KTAVAudioSampleTypeFloat, 0, false};
    // The 'moov' copy, shared with the tracks that read their sample sizes
    // from it; mMoov is its start.
    std::shared_ptr<uint8_t> mMoovBlock;
    uint8_t* mMoov = nullptr;
    H264StreamInfo mH264Info;
    HEVCStreamInfo mHEVCInfo;
};

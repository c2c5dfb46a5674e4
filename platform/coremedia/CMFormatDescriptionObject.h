/*
 * Holds the codec, size, parameter sets and audio format behind a CMFormatDescriptionRef. One
 * constructor fills the video fields and leaves mAudio empty, the other fills mAudio and has no
 * sets, so whether mAudio has a value tells the two kinds apart. The sets and the stream
 * description are handed out by reference or pointer into the object, and stay good only as long
 * as it lives.
 */
#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/coreaudio/CoreAudioTypes.h"
#include "platform/coremedia/CMFormatDescription.h"

#include <cstdint>
#include <optional>
#include <vector>

// A format description, video (codec, size, parameter sets) or linear-PCM
// audio (a stream description); immutable once made.
class CMFormatDescriptionObject : public CFObject {
public:
    using Bytes = std::vector<uint8_t>;

    // CMVideoFormatDescriptionCreate passes no sets and a header length of 0.
    CMFormatDescriptionObject(CMVideoCodecType codec, CMVideoDimensions dimensions, std::vector<Bytes> parameterSets,
                              int nalUnitHeaderLength)
        : mCodec(codec), mDimensions(dimensions), mParameterSets(std::move(parameterSets)),
          mNalUnitHeaderLength(nalUnitHeaderLength)
    {
    }
    // Audio: the codec is the stream's format ID.
    explicit CMFormatDescriptionObject(const AudioStreamBasicDescription& audio)
        : mCodec(audio.mFormatID), mDimensions{0, 0}, mNalUnitHeaderLength(0), mAudio(audio)
    {
    }

    CFTypeID GetTypeID() const override { return CMFormatDescriptionGetTypeID(); }
    bool Equals(const CFObject& other) const override;

    CMVideoCodecType GetCodec() const { return mCodec; }
    CMVideoDimensions GetDimensions() const { return mDimensions; }
    const std::vector<Bytes>& GetParameterSets() const { return mParameterSets; }
    int GetNalUnitHeaderLength() const { return mNalUnitHeaderLength; }
    // Null for a video description.
    const AudioStreamBasicDescription* GetStreamBasicDescription() const { return mAudio ? &*mAudio : nullptr; }

private:
    const CMVideoCodecType mCodec;
    const CMVideoDimensions mDimensions;
    // Const, so the byte pointers that GetParameterSet gives to callers don't move during the
    // object's life.
    const std::vector<Bytes> mParameterSets;
    const int mNalUnitHeaderLength;
    const std::optional<AudioStreamBasicDescription> mAudio;
};

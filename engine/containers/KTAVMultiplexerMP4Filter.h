#pragma once

#include "engine/containers/KTAVMultiplexer.h"
#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/core/KTAVFileInterface.h"

#include <memory>
#include <string>

// The MP4 multiplexer unit (filter type 12): the multiplexer's pins, GOP
// cache and mux thread in front of the MP4 writer. Every buffer written also
// leaves on output pin 0. It starts only through InitWithOutputFile.
class KTAVMultiplexerMP4Filter : public KTAVMultiplexer, public KTAVMultiplexerMP4 {
public:
    explicit KTAVMultiplexerMP4Filter(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVMultiplexerMP4Filter() override;

    // ErrNotImplemented: the unit needs its file.
    KTAVResult Init() override;
    // The multiplexer's Init, then the writer opened on the file with the
    // engine's timeshift settings; Paused on success, deinitialised otherwise.
    KTAVResult InitWithOutputFile(const KTAVFileInterfacePtr& file, const std::string& path);
    // Writes what is still queued, then finishes the file.
    void Deinit() override;

    int GetTrackSelection() const override;
    void SetTrackSelection(int selection) override;
    // Four blanks while unset.
    std::string GetVideoCodec() const override;
    // A text of other than four characters sets no codec.
    void SetVideoCodec(const std::string& codec) override;
    int GetAudioCodec() const override;
    void SetAudioCodec(int codec) override;

    KTAVResult MultiplexVideoBuffer(std::shared_ptr<KTAVCompressedData> buffer) override;
    KTAVResult MultiplexAudioBuffer(std::shared_ptr<KTAVCompressedData> buffer) override;
    void ConfigureMultiplexMode() override;
    bool IsMultiplexModeSupported(int mode) override;
    // The tracks' samples and durations; ErrNotInitialized while a selected
    // track's format is not known yet (what is known is filled in).
    KTAVResult GetWrittenTotals(KTAVMultiplexerTotals& totals) override;
    // One silent 48 kHz stereo AAC frame of 597 bytes with the duration.
    KTAVResult CreateSilentAudioBuffer(KTAVDuration duration, KTAVMediaBufferPtr* output) override;

    // The silent frame's bytes.
    static const uint8_t* GetSilentAacFrame();
    static constexpr uint32_t kSilentAacFrameSize = 597;
};

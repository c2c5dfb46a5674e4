#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/codecs/bitstream/HEVCParameterSets.h"
#include "engine/codecs/bitstream/HEVCSliceAndSei.h"
#include "engine/codecs/bitstream/HEVCStreamFormat.h"

// A NAL unit as it travels: the two-byte header and the payload, with its
// emulation-prevention bytes.
struct HEVCStoredNalUnit {
    std::vector<uint8_t> bytes;
};

// A count of NAL units, slices or pictures with their bytes.
struct HEVCCountAndBytes {
    int64_t count = 0;
    int64_t bytes = 0;
    void Add(int64_t length) {
        ++count;
        bytes += length;
    }
};

// The description of one HEVC elementary stream, fed with Annex B access
// units or an hvcC record. It keeps the latest copy of every parameter set
// and declarative SEI message, the format values they give, the state of the
// last picture and statistics over everything seen, and writes hvcC records.
// A value type: copies are deep and cost what the stream carries. Unknown
// values read -1 (-1.0 for floats).
//
// Result codes (names from HEVCGetResultName): 0; -10 null or too short
// input; -11 out of memory; -12 out of data; -13 invalid data; -100 the last
// NAL unit was not VCL; -101 metadata missing.
class HEVCStreamInfo : public HEVCStreamFormat {
public:
    HEVCStreamInfo() = default;
    HEVCStreamInfo(const HEVCStreamInfo&) = default;
    HEVCStreamInfo& operator=(const HEVCStreamInfo&) = default;
    ~HEVCStreamInfo() = default;

    // Every value unknown, statistics 0, nothing stored.
    void Reset();

    // Every NAL unit of an Annex B buffer, in order: 0, -10 for null data,
    // -11, -12 when exactly one byte is left over at the end, -13 for a NAL
    // unit of one byte or invalid emulation prevention, or the first negative
    // result of a NAL unit (the ones before it stay applied). A buffer without
    // a start code is one NAL unit.
    int ParseAnnexB(const uint8_t* bytes, int32_t length);
    // One NAL unit without start code and emulation-prevention bytes: 0, -10
    // for null data or fewer than 3 bytes, -11, or the parser's result (-12,
    // -13, -101). A NAL unit that fails leaves the object as it was, except
    // for the counters of NAL units and the last NAL unit's header.
    int ParseNalUnit(const uint8_t* bytes, int32_t length);

    // Resets, then reads an HEVCDecoderConfigurationRecord with its parameter
    // sets: 0; -50 for null data or fewer than 23 bytes; -208 when the record
    // cannot be read (its arrays run past its end), leaving the object empty.
    int LoadHvcC(const uint8_t* bytes, int32_t length);
    // The reader behind LoadHvcC, without the reset: 0, -10, -11 or -13.
    int ParseHvcC(const uint8_t* bytes, int32_t length);

    // The hvcC record of the stored parameter sets and declarative SEI
    // messages: its length, or 0 when the destination is null or too small
    // (below 23 bytes or the record's length) or the record cannot be built.
    int WriteHvcC(uint8_t* destination, int32_t capacity) const;
    // The same record: 0; -101 when the metadata is not complete or no
    // PPS-SPS-VPS chain is stored; -13 for a NAL unit longer than 65535 bytes;
    // -11.
    int BuildHvcC(std::vector<uint8_t>& record) const;
    // Annex B forms, each NAL unit behind 00 00 00 01 and a start code at the
    // end: of the last loaded hvcC record (-101 without one), and of the
    // stored parameter sets and declarative SEI messages (-101 unless the
    // metadata is complete).
    int HvcCToAnnexB(std::vector<uint8_t>& annexB) const;
    int ParameterSetsToAnnexB(std::vector<uint8_t>& annexB) const;

    // A VPS, an SPS and a PPS of id 0 and layer 0 are stored, the SPS refers
    // to the VPS and the PPS to the SPS.
    bool IsMetadataComplete() const;
    // Complete metadata with a known size and frame duration.
    bool HasCompleteFormat() const;
    // The first PPS (by id) whose SPS and that SPS's VPS are stored.
    bool FindParameterSetChain(const HEVCVideoParameterSet** vps, const HEVCSequenceParameterSet** sps,
                               const HEVCPictureParameterSet** pps) const;

    // Format questions: 0 with the value, or -1 when it is unknown. Texts
    // give "[UNKNOWN]" for an unknown value. Tri-state answers: 0 yes, 1 no,
    // 2 unknown.
    int GetSampleAspectRatio(int& x, int& y) const;
    int GetSampleAspectRatioValue(double& value) const;
    std::string GetSampleAspectRatioText() const;
    int GetDisplayAspectRatio(int& x, int& y) const;
    int GetDisplayAspectRatioValue(double& value) const;
    std::string GetDisplayAspectRatioText() const;
    int QueryFrameDuration90kHz(int& ticks) const;
    // 0 when unknown.
    int GetFrameDuration90kHz() const;
    int GetFrameDurationSeconds(double& seconds) const;
    int GetFrameRate(double& rate) const;
    std::string GetFrameRateText() const;
    int GetProfileIdc(int& profile) const;
    std::string GetProfileText() const;
    int GetLevel(float& level) const;
    std::string GetLevelText() const;
    int GetResolution(int& width, int& height) const;
    std::string GetResolutionText() const;
    int GetBitDepth(int& depth) const;
    int GetBitDepthLuma(int& depth) const;
    std::string GetBitDepthText() const;
    std::string GetBitDepthLumaText() const;
    int GetBitDepthChroma(int& depth) const;
    std::string GetBitDepthChromaText() const;
    int GetLumaSamplesPerChromaSample(int& samples) const;
    std::string GetChromaFormatText() const;
    int IsHDR(bool& hdr) const;
    int GetHDRState() const;
    int GetTransferCharacteristics(int& value) const;
    std::string GetTransferCharacteristicsText() const;
    int GetMatrixCoefficients(int& value) const;
    std::string GetMatrixCoefficientsText() const;
    int GetColorPrimaries(int& value) const;
    std::string GetColorPrimariesText() const;
    int IsFullRange(bool& full) const;
    int GetFullRangeState() const;
    // "full", "limited" or "[UNKNOWN]".
    std::string GetRangeText() const;
    // 0 interlaced, 1 progressive, 2 unknown.
    int GetScanType() const;
    // As GetScanType, answering -1 when unknown and -2 when unspecified (both
    // source flags 0, or the SEI says so).
    int IsInterlaced(bool& interlaced) const;
    // "i", "p" or empty.
    std::string GetScanTypeText() const;
    int GetAudPicType(int& picType) const;
    // Whether a picture began with a B (P) slice.
    bool HasBSlices() const;
    bool HasPSlices() const;
    // "HEVC <size> at <rate><scan> <depth>bit (<range> range) <chroma>
    // (<primaries> <transfer>)".
    std::string GetDescription() const;

    // The last picture: 0 with the value, -1 when unknown, -100 when the
    // last NAL unit was not VCL; tri-state forms 0 yes, 1 no, 2 unknown or
    // not VCL. Time codes come as the word of HEVCTimeCode::Word and the
    // frames; a clock above 3 gives -10.
    int IsFirstSliceInPicture(bool& first) const;
    int GetFirstSliceInPictureState() const;
    int IsIndependentSliceStart(bool& independent) const;
    int GetIndependentSliceStartState() const;
    int IsDependentSliceSegment(bool& dependent) const;
    int GetDependentSliceSegmentState() const;
    int GetPictureSliceType(int& sliceType) const;
    // -1 when unknown or after a non-VCL NAL unit.
    int GetPictureSliceTypeValue() const;
    int GetPicOrderCnt(int& poc) const;
    int GetPictureIndex(int& index) const;
    int GetPresentationTime(int64_t& time) const;
    int GetDecodeTime(int64_t& time) const;
    int GetTimeCode(uint32_t& word, int16_t& frames) const;
    int GetTimeCodeAt(int clock, uint32_t& word, int16_t& frames) const;
    int GetMinTimeCode(uint32_t& word, int16_t& frames) const;
    int GetMinTimeCodeAt(int clock, uint32_t& word, int16_t& frames) const;
    int GetClockTimestamp(int64_t& timestamp) const;
    int GetClockTimestampAt(int clock, int64_t& timestamp) const;
    int GetMinClockTimestamp(int64_t& timestamp) const;
    int GetMinClockTimestampAt(int clock, int64_t& timestamp) const;

    // Diagnostic reports through the dump sink (HEVCDump.h); both answer 0.
    int Dump(int level) const;
    int PrintSummary(int level) const;

    // Values from SEI messages.
    int PicStruct = -1;
    // Bit n set once pic_struct n was seen.
    int PicStructMask = 0;
    int SourceScanType = -1;
    int DuplicateFlag = -1;
    int GlobalDuplicateFlag = -1;
    // Mastering display, in the order green, blue, red.
    float DisplayPrimariesX[3] = {-1.0f, -1.0f, -1.0f};
    float DisplayPrimariesY[3] = {-1.0f, -1.0f, -1.0f};
    float WhitePointX = -1.0f;
    float WhitePointY = -1.0f;
    float MaxDisplayMasteringLuminance = -1.0f;
    float MinDisplayMasteringLuminance = -1.0f;
    int maxCLL = -1;
    int maxFALL = -1;
    // Time codes, per clock; a value stays until a later message carries it.
    int NumClockTs = -1;
    int UnitsFieldBased[4] = {-1, -1, -1, -1};
    int CountingType[4] = {-1, -1, -1, -1};
    int Discontinuity[4] = {-1, -1, -1, -1};
    int CntDropped[4] = {-1, -1, -1, -1};
    int NFrames[4] = {-1, -1, -1, -1};
    int Seconds[4] = {-1, -1, -1, -1};
    int Minutes[4] = {-1, -1, -1, -1};
    int Hours[4] = {-1, -1, -1, -1};
    int TimeOffsetLength[4] = {-1, -1, -1, -1};
    int TimeOffsetValue[4] = {-1, -1, -1, -1};
    int64_t ClockTimestamp[4] = {-1, -1, -1, -1};
    int64_t MinClockTimestamp[4] = {-1, -1, -1, -1};
    int64_t MaxClockTimestamp[4] = {-1, -1, -1, -1};
    HEVCTimeCode MinTimeCode[4];
    HEVCTimeCode MaxTimeCode[4];

    // Access units and the last picture.
    int AudPicType = -1;
    // Counters of the current access unit: -1 until the first delimiter.
    int64_t PicturesInAccessUnit = -1;
    int64_t IndependentSlicesInAccessUnit = -1;
    int64_t SliceSegmentsInAccessUnit = -1;
    uint8_t AudPending = 0;
    int FirstSliceInPicture = -1;
    int StartsIndependentSlice = -1;
    int DependentSliceSegment = -1;
    int PreviousPictureSliceType = -1;
    int CurrentPictureSliceType = -1;
    int PreviousPicOrderCnt = -1;
    int CurrentPicOrderCnt = -1;
    // In units of FrameDurationTimeScale.
    int64_t PreviousDecodeTime = -1;
    int64_t CurrentDecodeTime = -1;
    HEVCTimeCode PreviousTimeCode[4];
    HEVCTimeCode CurrentTimeCode[4];
    int64_t PreviousClockTimestamp[4] = {-1, -1, -1, -1};
    int64_t CurrentClockTimestamp[4] = {-1, -1, -1, -1};
    // Of the last independent slice segment header.
    int SliceType = -1;
    int PicOrderCntLsb = -1;
    // The running picture order count: base + LSB, the base moving on at LSB
    // wraps and IDR pictures.
    int PicOrderCntBase = 0;
    uint8_t PocWrapPending = 0;
    int HighestPicOrderCntLsb = -1;

    // Statistics.
    HEVCCountAndBytes AllNalUnitStats;
    HEVCCountAndBytes VpsNalUnitStats;
    HEVCCountAndBytes SpsNalUnitStats;
    HEVCCountAndBytes PpsNalUnitStats;
    HEVCCountAndBytes VclNalUnitStats;
    HEVCCountAndBytes IrapSliceStats;
    HEVCCountAndBytes BlaSliceStats;
    HEVCCountAndBytes CraSliceStats;
    HEVCCountAndBytes IdrSliceStats;
    int64_t IrapPictures = 0;
    int64_t BlaPictures = 0;
    int64_t CraPictures = 0;
    int64_t IdrPictures = 0;
    int64_t PictureCount = 0;
    int64_t AccumulatedTicks = 0;
    int64_t NonFirstSliceSegments = 0;
    // By the slice type of each slice segment.
    HEVCCountAndBytes ISliceStats;
    HEVCCountAndBytes PSliceStats;
    HEVCCountAndBytes BSliceStats;
    // By the slice type of a picture's first slice segment.
    int64_t IPictures = 0;
    int64_t PPictures = 0;
    int64_t BPictures = 0;
    // One character per picture since the last I picture ('K' for IRAP), and
    // the string before it.
    std::string CurrentGopStructure;
    std::string GopStructure;

    // The last NAL unit.
    int LastNalUnitType = -1;
    int LastNuhLayerId = -1;
    int LastTemporalId = -1;
    uint8_t LastNalWasVcl = 0;
    // 0 none, 1 AUD, 2 VPS, 3 SPS, 4 PPS, 5 prefix SEI, 6 VCL, 7 suffix SEI.
    int LastNalKind = 0;

    // The last hvcC record loaded, with the number of its NAL units and their
    // bytes; empty otherwise.
    std::vector<uint8_t> HvcCData;
    int64_t HvcCSize = 0;
    int64_t HvcCNalUnitCount = 0;
    int64_t HvcCNalUnitBytes = 0;

    uint8_t foundVPS = 0;
    uint8_t foundSPS = 0;
    uint8_t foundPPS = 0;

    // The store, by id (SEI by payloadType), in ascending order.
    std::map<uint32_t, HEVCVideoParameterSet> VpsRecords;
    std::map<uint32_t, HEVCSequenceParameterSet> SpsRecords;
    std::map<uint32_t, HEVCPictureParameterSet> PpsRecords;
    std::map<uint32_t, HEVCSeiMessage> PrefixSeiRecords;
    std::map<uint32_t, HEVCSeiMessage> SuffixSeiRecords;
    std::map<uint32_t, HEVCAccessUnitDelimiter> AudRecords;
    std::map<uint32_t, HEVCStoredNalUnit> VpsNalUnits;
    std::map<uint32_t, HEVCStoredNalUnit> SpsNalUnits;
    std::map<uint32_t, HEVCStoredNalUnit> PpsNalUnits;
    std::map<uint32_t, HEVCStoredNalUnit> PrefixSeiNalUnits;
    std::map<uint32_t, HEVCStoredNalUnit> SuffixSeiNalUnits;
    std::map<uint32_t, int> VpsRepeatCounts;
    std::map<uint32_t, int> SpsRepeatCounts;
    std::map<uint32_t, int> PpsRepeatCounts;
    std::map<uint32_t, int> PrefixSeiRepeatCounts;
    std::map<uint32_t, int> SuffixSeiRepeatCounts;
    std::map<uint32_t, int> AudRepeatCounts;

private:
    // One NAL unit of at least two bytes with its emulation-prevention bytes,
    // delimited by its caller; `work` is scratch room.
    int ParseEscapedNalUnit(const uint8_t* unit, int32_t size, std::vector<uint8_t>& work);
    // One NAL unit of `length` bytes of which the first `available` are
    // given (a VCL unit's slice header needs only its start).
    int DispatchNalUnit(const uint8_t* unit, int32_t available, int32_t length);
    int HandleVcl(const uint8_t* unit, int32_t available, int32_t length);
    int HandleAud(const uint8_t* unit, int32_t length);
    int HandleSei(const uint8_t* unit, int32_t length);
    // Stores a NAL unit under its key with its emulation-prevention bytes
    // put back, replacing an older one.
    static void StoreNalUnit(std::map<uint32_t, HEVCStoredNalUnit>& store, uint32_t key, const uint8_t* unit,
                             int32_t length);
    void ShiftPictureState();
    void UpdatePicOrderCnt(int nalType);
    bool PictureStateKnown() const { return LastNalWasVcl != 0; }
};

// The SEI payload types an hvcC record carries (declarative messages).
bool HEVCIsDeclarativeSeiPayloadType(int payloadType);

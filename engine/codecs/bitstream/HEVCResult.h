#pragma once

// The result codes of the HEVC analyser. Their names come from
// HEVCGetResultName.
constexpr int kHEVCSuccess = 0;
constexpr int kHEVCErrUnknown = -1;
constexpr int kHEVCErrUnspecified = -2;
constexpr int kHEVCErrInvalidParameter = -10;
constexpr int kHEVCErrOutOfMemory = -11;
constexpr int kHEVCErrOutOfData = -12;
constexpr int kHEVCErrInvalidData = -13;
constexpr int kHEVCErrNotVcl = -100;
constexpr int kHEVCErrMissingMetadata = -101;
// HEVCStreamInfo::LoadHvcC only: null data or fewer than 23 bytes, and a
// record that cannot be read.
constexpr int kHEVCErrHvcCTooShort = -50;
constexpr int kHEVCErrHvcCUnreadable = -208;

#pragma once

// Storage types of the sample formats that have no built-in C++ type: plain
// bytes of the stored width, with no alignment demand. Samples are always read
// and written through their bytes, so buffers need no particular alignment.

namespace SampleStorageDetail {
template <int Bytes>
struct Bytes_ {
  unsigned char bytes[Bytes];
};
}  // namespace SampleStorageDetail

struct Packed24 : SampleStorageDetail::Bytes_<3> {};
struct Wide24 : SampleStorageDetail::Bytes_<4> {};
struct Wide25 : SampleStorageDetail::Bytes_<4> {};
struct UnsignedPacked24 : SampleStorageDetail::Bytes_<3> {};
struct UnsignedWide24 : SampleStorageDetail::Bytes_<4> {};

// Byte-swapped (big-endian) forms of the formats above and of the built-in ones.
struct Swapped8Sample : SampleStorageDetail::Bytes_<1> {};
struct Swapped16Sample : SampleStorageDetail::Bytes_<2> {};
struct SwappedPacked24Sample : SampleStorageDetail::Bytes_<3> {};
struct SwappedWide24Sample : SampleStorageDetail::Bytes_<4> {};
struct Swapped32Sample : SampleStorageDetail::Bytes_<4> {};
struct SwappedFloatSample : SampleStorageDetail::Bytes_<4> {};
struct SwappedDoubleSample : SampleStorageDetail::Bytes_<8> {};
struct SwappedUnsigned8Sample : SampleStorageDetail::Bytes_<1> {};
struct SwappedUnsigned16Sample : SampleStorageDetail::Bytes_<2> {};
struct SwappedUnsignedPacked24Sample : SampleStorageDetail::Bytes_<3> {};
struct SwappedUnsignedWide24Sample : SampleStorageDetail::Bytes_<4> {};
struct SwappedUnsigned32Sample : SampleStorageDetail::Bytes_<4> {};
struct SwappedWide25Sample : SampleStorageDetail::Bytes_<4> {};

static_assert(sizeof(Packed24) == 3 && alignof(Packed24) == 1);
static_assert(sizeof(SwappedDoubleSample) == 8);

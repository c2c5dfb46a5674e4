#pragma once

#include <typeinfo>

// One of the 26 PCM sample formats, by id (0 for none). Ids outside 1 to 26
// are carried as they are; every lookup answers them with its "none" value.
class CSampleType {
 public:
  constexpr CSampleType() = default;
  constexpr CSampleType(int id) : mID(id) {}

  constexpr int GetID() const { return mID; }
  constexpr operator int() const { return mID; }

  const char* GetName() const;
  int GetBytesPerSample() const;
  int GetSignificantBits() const;
  bool IsUnsigned() const;
  // 0 for one-byte samples, 1 little-endian, 2 big-endian.
  int GetByteOrder() const;
  bool IsFloat() const;

  static CSampleType FindByLayout(int containerBits, bool isFloat, const int& byteOrder,
                                  bool isUnsigned, int significantBits);
  static CSampleType FromTypeInfo(const std::type_info& type);

 private:
  int mID = 0;
};

// Sample-format ids.
enum : int {
  kSampleType8 = 1,
  kSampleType16 = 2,
  kSampleType24 = 3,
  kSampleType24Wide = 4,
  kSampleType32 = 5,
  kSampleTypeFloat = 6,
  kSampleTypeDouble = 7,
  kSampleType8Unsigned = 8,
  kSampleType16Unsigned = 9,
  kSampleType24Unsigned = 10,
  kSampleType24WideUnsigned = 11,
  kSampleType32Unsigned = 12,
  kSampleType8Swapped = 13,
  kSampleType16Swapped = 14,
  kSampleType24Swapped = 15,
  kSampleType24WideSwapped = 16,
  kSampleType32Swapped = 17,
  kSampleTypeFloatSwapped = 18,
  kSampleTypeDoubleSwapped = 19,
  kSampleType8UnsignedSwapped = 20,
  kSampleType16UnsignedSwapped = 21,
  kSampleType24UnsignedSwapped = 22,
  kSampleType24WideUnsignedSwapped = 23,
  kSampleType32UnsignedSwapped = 24,
  kSampleType25Wide = 25,
  kSampleType25WideSwapped = 26,
};

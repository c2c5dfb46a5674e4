/*
 * Answers questions about a sample format from one constant table indexed by id. The getters read
 * a column through a range check, so an unknown id gives 0 or false. FindByLayout searches the
 * same table in the other direction, from properties to id, and FromTypeInfo maps a C++ type to an
 * id through its own list.
 */
#include "portable-core/sound/CSampleType.h"

#include <cstring>

#include "portable-core/sound/SampleStorageTypes.h"

namespace {

// Descriptor table, indexed by id 0 to 27 (rows 0 and 27 describe nothing).
struct SampleTypeColumns {
  // The initializer below is positional, so its rows must keep the order of these members. Reading
  // down one column describes a format: id 16 has 4 bytes, 24 significant bits, is signed, has
  // byte order 2 and is not float.
  int bytes[28];
  int bits[28];
  int isUnsigned[28];
  int byteOrder[28];
  int isFloat[28];
};

constexpr SampleTypeColumns kDescriptors = {
    // 0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27
    {0, 1, 2, 3, 4, 4, 4, 8, 1, 2, 3, 4, 4, 1, 2, 3, 4, 4, 4, 8, 1, 2, 3, 4, 4, 4, 4, 0},
    {0, 8, 16, 24, 24, 32, 32, 64, 8, 16, 24, 24, 32, 8, 16, 24, 24, 32, 32, 64, 8, 16, 24, 24, 32, 25, 25, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0},
    {0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 1, 2, 0},
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Names of ids 1 to 24; every other id prints as "unknown".
constexpr const char* kNames[24] = {
    "8 bit",
    "16 bit",
    "24 bit",
    "24 bit (wide)",
    "32 bit",
    "32 bit FP",
    "64 bit FP",
    "8 bit unsigned",
    "16 bit unsigned",
    "24 bit unsigned",
    "24 bit unsigned (wide)",
    "32 bit unsigned",
    "8 bit swapped",
    "16 bit swapped",
    "24 bit swapped",
    "24 bit (wide) swapped",
    "32 bit swapped",
    "32 bit FP swapped",
    "64 bit FP swapped",
    "8 bit unsigned swapped",
    "16 bit unsigned swapped",
    "24 bit unsigned swapped",
    "24 bit unsigned (wide) swapped",
    "32 bit unsigned swapped",
};

// Row of the table for an id, or -1 outside it (negative ids included).
int Row(int id) {
  // The cast folds both range checks into one: -1 becomes 4294967295, which is above 27.
  return static_cast<unsigned>(id) <= 27u ? id : -1;
}

int Column(const int (&column)[28], int id) {
  int row = Row(id);
  return row < 0 ? 0 : column[row];
}

// Ids whose layout is the same in either byte order.
bool ByteOrderIrrelevant(int id) {
  return id == 0 || id == 1 || id == 8 || id == 13 || id == 20 || id == 27;
}

bool SameType(const std::type_info& a, const std::type_info& b) {
  // One type can have several type_info objects when shared libraries are involved, so equal names
  // count as a match when the addresses differ.
  return &a == &b || std::strcmp(a.name(), b.name()) == 0;
}

}  // namespace

const char* CSampleType::GetName() const {
  if (mID >= 1 && mID <= 24) return kNames[mID - 1];
  return "unknown";
}

int CSampleType::GetBytesPerSample() const { return Column(kDescriptors.bytes, mID); }
int CSampleType::GetSignificantBits() const { return Column(kDescriptors.bits, mID); }
bool CSampleType::IsUnsigned() const { return Column(kDescriptors.isUnsigned, mID) != 0; }
int CSampleType::GetByteOrder() const { return Column(kDescriptors.byteOrder, mID); }
bool CSampleType::IsFloat() const { return Column(kDescriptors.isFloat, mID) != 0; }

// Returns the lowest id whose columns all match, or 0. A 32-bit signed integer container with 24
// significant bits gives id 4 for byte order 1 and id 16 for byte order 2.
CSampleType CSampleType::FindByLayout(int containerBits, bool isFloat, const int& byteOrder,
                                      bool isUnsigned, int significantBits) {
  if (significantBits < 0) significantBits = containerBits;
  // Rounds up to whole bytes, so 20 bits take (20 + 7) >> 3 = 3. The wider type keeps the addition
  // from overflowing near the top of the int range.
  const long long bytes = (static_cast<long long>(containerBits) + 7) >> 3;
  for (int id = 1; id <= 26; ++id) {
    if (kDescriptors.bytes[id] != bytes) continue;
    if ((kDescriptors.isUnsigned[id] != 0) != isUnsigned) continue;
    if ((kDescriptors.isFloat[id] != 0) != isFloat) continue;
    if (kDescriptors.bits[id] != significantBits) continue;
    // One-byte formats have order 0 in the table, so a caller's 1 or 2 would never equal it.
    // Skipping the test for them lets 8-bit signed samples match id 1 in either order.
    if (kDescriptors.byteOrder[id] != byteOrder && !ByteOrderIrrelevant(id)) continue;
    return CSampleType(id);
  }
  return CSampleType(0);
}

CSampleType CSampleType::FromTypeInfo(const std::type_info& type) {
  struct Entry {
    const std::type_info& type;
    int id;
  };
  static const Entry kEntries[] = {
      {typeid(short), 2},
      {typeid(float), 6},
      {typeid(Wide24), 4},
      {typeid(Packed24), 3},
      {typeid(int), 5},
      {typeid(double), 7},
      {typeid(char), 1},
      {typeid(unsigned short), 9},
      {typeid(UnsignedWide24), 11},
      {typeid(UnsignedPacked24), 10},
      {typeid(unsigned int), 12},
      {typeid(unsigned char), 8},
      {typeid(Swapped16Sample), 2},
      {typeid(SwappedFloatSample), 6},
      {typeid(SwappedWide24Sample), 4},
      {typeid(SwappedPacked24Sample), 3},
      {typeid(Swapped32Sample), 5},
      {typeid(SwappedDoubleSample), 7},
      {typeid(Swapped8Sample), 1},
      {typeid(SwappedUnsigned16Sample), 9},
      {typeid(SwappedUnsignedWide24Sample), 11},
      {typeid(SwappedUnsignedPacked24Sample), 10},
      {typeid(SwappedUnsigned32Sample), 12},
      {typeid(SwappedUnsigned8Sample), 8},
      {typeid(Wide25), 25},
      {typeid(SwappedWide25Sample), 26},
  };
  // typeid drops references and top-level const, so typeid(const float&) also finds the entry for
  // float.
  for (const Entry& entry : kEntries) {
    if (SameType(entry.type, type)) return CSampleType(entry.id);
  }
  return CSampleType(0);
}

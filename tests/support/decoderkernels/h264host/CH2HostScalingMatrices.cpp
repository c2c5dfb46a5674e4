/*
 * Works out the twelve scaling lists that apply to a slice and writes single lists into a
 * parameter set in their coded delta form. Resolve starts from flat lists, puts the sequence set's
 * lists in their place and then the picture set's, with FallBack filling whatever a set leaves
 * out. SetList and SetUseDefault store both the deltas and the resulting values, and DecodeDeltas
 * turns such deltas back into values. Indexes 0 to 5 are 4x4 lists of 16 values and 6 to 11 are
 * 8x8 lists of 64, kept in a second array, hence the index - 6.
 */
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

const uint8_t CH2HostScalingMatrices::kFlat4x4[16] = {16, 16, 16, 16, 16, 16, 16, 16,
                                                      16, 16, 16, 16, 16, 16, 16, 16};
const uint8_t CH2HostScalingMatrices::kDefault4x4Intra[16] = {6,  13, 13, 20, 20, 20, 28, 28,
                                                              28, 28, 32, 32, 32, 37, 37, 42};
const uint8_t CH2HostScalingMatrices::kDefault4x4Inter[16] = {10, 14, 14, 20, 20, 20, 24, 24,
                                                              24, 24, 27, 27, 27, 30, 30, 34};
const uint8_t CH2HostScalingMatrices::kFlat8x8[64] = {
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
const uint8_t CH2HostScalingMatrices::kDefault8x8Intra[64] = {
    6,  10, 10, 13, 11, 13, 16, 16, 16, 16, 18, 18, 18, 18, 18, 23, 23, 23, 23, 23, 23, 25,
    25, 25, 25, 25, 25, 25, 27, 27, 27, 27, 27, 27, 27, 27, 29, 29, 29, 29, 29, 29, 29, 31,
    31, 31, 31, 31, 31, 33, 33, 33, 33, 33, 36, 36, 36, 36, 38, 38, 38, 40, 40, 42};
const uint8_t CH2HostScalingMatrices::kDefault8x8Inter[64] = {
    9,  13, 13, 15, 13, 15, 17, 17, 17, 17, 19, 19, 19, 19, 19, 21, 21, 21, 21, 21, 21, 22,
    22, 22, 22, 22, 22, 22, 24, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 27,
    27, 27, 27, 27, 27, 28, 28, 28, 28, 28, 30, 30, 30, 30, 32, 32, 32, 33, 33, 35};

std::span<const uint8_t> CH2HostScalingMatrices::DefaultList(int index)
{
    if (index < 0 || index > 11)
        throw std::out_of_range("scaling lists are numbered 0 to 11");
    if (index < 6)
        return index < 3 ? std::span<const uint8_t>(kDefault4x4Intra) : std::span<const uint8_t>(kDefault4x4Inter);
    // The 8x8 lists alternate, so 6, 8 and 10 are intra and 7, 9 and 11 inter, while the 4x4 lists
    // come as three intra, then three inter.
    return (index & 1) == 0 ? std::span<const uint8_t>(kDefault8x8Intra) : std::span<const uint8_t>(kDefault8x8Inter);
}

bool CH2HostScalingMatrices::DecodeDeltas(std::span<const int32_t> deltas, std::span<uint8_t> list)
{
    int lastScale = 8;
    int nextScale = 8;
    size_t read = 0;
    for (size_t j = 0; j < list.size(); ++j) {
        // Once the next scale is 0 no further delta is read and the last scale fills the rest:
        // deltas {8, -16} give 16, then 0, so every value becomes 16.
        if (nextScale != 0) {
            // Deltas that run out count as 0, which repeats the last scale.
            const int delta = read < deltas.size() ? deltas[read] : 0;
            ++read;
            nextScale = (lastScale + delta + 256) % 256;
            // At the first position there is no value to repeat, so 0 means the default list here;
            // list stays unwritten.
            if (j == 0 && nextScale == 0)
                return false;
        }
        list[j] = static_cast<uint8_t>(nextScale == 0 ? lastScale : nextScale);
        lastScale = list[j];
    }
    return true;
}

void CH2HostScalingMatrices::SetList(H2HostScalingMatrix& matrix, int index, std::span<const uint8_t> values)
{
    const size_t size = index < 6 ? 16 : 64;
    if (values.size() != size)
        throw std::invalid_argument("a scaling list has 16 or 64 values");
    // A 0 has no coded form as a value, since a next scale of 0 means repeat.
    if (std::find(values.begin(), values.end(), uint8_t(0)) != values.end())
        throw std::invalid_argument("scaling list values are 1 to 255");
    // The deltas stop where the rest of the list repeats its last value.
    size_t end = size;
    // The first value is always coded, even in a constant list, because a 0 in its place would
    // select the default list.
    while (end > 1 && values[end - 1] == values[end - 2])
        --end;
    std::vector<int32_t>& deltas = matrix.deltaScale[index];
    deltas.clear();
    int last = 8;
    for (size_t j = 0; j < end; ++j) {
        // The difference wraps modulo 256 into -128 to 127: going from 1 to 255 is 254, coded as
        // -2, and decoding gives (1 - 2 + 256) % 256 = 255.
        int delta = (int(values[j]) - last + 256) % 256;
        if (delta > 127)
            delta -= 256;
        deltas.push_back(delta);
        last = values[j];
    }
    if (end < size) {
        int delta = (0 - last + 256) % 256;  // next scale 0: repeat
        if (delta > 127)
            delta -= 256;
        deltas.push_back(delta);
    }
    matrix.present[index] = true;
    matrix.useDefault[index] = false;
    uint8_t* list = index < 6 ? matrix.list4x4[index] : matrix.list8x8[index - 6];
    std::copy(values.begin(), values.end(), list);
}

void CH2HostScalingMatrices::SetUseDefault(H2HostScalingMatrix& matrix, int index)
{
    matrix.present[index] = true;
    matrix.useDefault[index] = true;
    // Decoding starts from scale 8, so (8 - 8 + 256) % 256 is 0 and DecodeDeltas returns false.
    matrix.deltaScale[index] = {-8};  // next scale 0 at the first position
    const std::span<const uint8_t> values = DefaultList(index);
    std::copy(values.begin(), values.end(), index < 6 ? matrix.list4x4[index] : matrix.list8x8[index - 6]);
}

void CH2HostScalingMatrices::FallBack(Active& active, const H2HostScalingMatrix& coded, bool ruleB,
                                      const Active& sequence, int listCount)
{
    // The order has to ascend, because an absent list copies one this loop has already settled:
    // with only list 0 coded, lists 1 and 2 both become list 0.
    for (int i = 0; i < listCount; ++i) {
        uint8_t* target = i < 6 ? active.list4x4[i] : active.list8x8[i - 6];
        const size_t size = i < 6 ? 16 : 64;
        if (coded.present[i]) {
            const uint8_t* source = i < 6 ? coded.list4x4[i] : coded.list8x8[i - 6];
            std::memcpy(target, source, size);
            continue;
        }
        // Lists 0, 3, 6 and 7 start a chain (8x8 Cb and Cr of 4:4:4 follow the
        // list two before them); the others repeat the list before them.
        const bool chainStart = i == 0 || i == 3 || i == 6 || i == 7;
        if (chainStart) {
            if (ruleB) {
                std::memcpy(target, i < 6 ? sequence.list4x4[i] : sequence.list8x8[i - 6], size);
            } else {
                const std::span<const uint8_t> values = DefaultList(i);
                std::memcpy(target, values.data(), size);
            }
        } else if (i < 6) {
            std::memcpy(target, active.list4x4[i - 1], size);
        } else {
            // Position i - 8 holds list i - 2, so 8 copies 6 and 11 copies 9, which keeps intra
            // with intra and inter with inter.
            std::memcpy(target, active.list8x8[i - 8], size);
        }
    }
}

CH2HostScalingMatrices::Active CH2HostScalingMatrices::Resolve(const H2HostSps& sps, const H2HostPps& pps)
{
    Active flat;
    for (auto& list : flat.list4x4)
        std::memcpy(list, kFlat4x4, 16);
    for (auto& list : flat.list8x8)
        std::memcpy(list, kFlat8x8, 64);

    Active sequence = flat;
    // With rule A the chains start from the default lists, so the flat argument is not read here.
    if (sps.seq_scaling_matrix_present_flag)
        FallBack(sequence, sps.scaling, false, flat, 12);
    if (!pps.pic_scaling_matrix_present_flag)
        return sequence;
    Active picture = flat;
    // Without sequence lists the chains start from the default lists, not from the flat values
    // that sequence then holds.
    FallBack(picture, pps.scaling, sps.seq_scaling_matrix_present_flag, sequence, 12);
    return picture;
}

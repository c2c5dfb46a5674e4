/*
 * Declares 29 slice kernels, each as a pair: a kernel that returns its result word and an entry
 * that takes only the job. Seven output groups hold four kernels each, and the ISO/IEC 13818-2 one
 * stands alone. Because all kernels share one signature and all entries another, either set fits
 * in a table of function pointers. The caller parses the slice header first, then sets the row,
 * the quantiser scale and the bit position before the call.
 */
#pragma once

#include "portable-core/decoderkernels/mpeg1video/QVMpeg1Records.h"

#include <cstdint>

// The MPEG-1 slice kernels (QV_MPEG1). Each decodes one slice, from the first
// bit after the slice header to the next start code, into the picture's
// planes and, in groups other than the first, into a secondary output; its
// entry function takes the job, calls it with (picture, reader, job) and
// stores the result into the job. Within each output group: I, P, B, and I
// with the luma threshold map; last the I kernel of ISO/IEC 13818-2 rules.

using QVMpeg1Kernel = uint32_t (*)(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);
using QVMpeg1Entry = void (*)(QVMpeg1SliceJob* job);

// The count 8, then eight values that a caller compares with its own.
void VU_QVMpeg1_GetLayoutSignature(int32_t* values);

// The entry returns nothing, so the caller reads the outcome from the job's result field
// afterwards. The job's picture, reader and blockBuffer must be set, as the kernel works through
// them.
void VU_QVMpeg1_DecodeISliceEntry(QVMpeg1SliceJob* job);
// The returned word combines flags with an address: 0x8000002D means a start code was reached,
// with address 45 in the low bits. 0x40000000 comes back when the slice row lies beyond the
// picture; the reader and the picture are then untouched. A direct call leaves the job's result
// field alone.
uint32_t VU_QVMpeg1_DecodeISlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// P slices predict from an earlier picture, so the forward reference planes must be filled in
// before the call.
void VU_QVMpeg1_DecodePSliceEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// B slices can predict from both directions, so the backward reference planes are needed as well
// as the forward ones.
void VU_QVMpeg1_DecodeBSliceEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// This variant also needs the job's lumaMap, with room for one bit per macroblock address. Address
// 13, for example, is bit 0x80 >> 5 = 0x04 of byte 1.
void VU_QVMpeg1_DecodeISliceMapEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// From this group on, the kernels also write a secondary output, so the output planes, strides and
// crop offsets of the picture must be valid in addition to its own planes.
void VU_QVMpeg1_DecodeISlice_Packed422Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISlice_Packed422(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodePSlice_Packed422Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice_Packed422(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeBSlice_Packed422Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice_Packed422(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISliceMap_Packed422Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap_Packed422(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISlice_Packed422Adaptive(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice_Packed422Adaptive(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice_Packed422Adaptive(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISliceMap_Packed422AdaptiveEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap_Packed422Adaptive(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// The quantiser scale in the job is both read and written, so it has to be set again from the
// header of each slice, not carried over from the previous call.
void VU_QVMpeg1_DecodeISlice_Packed422HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISlice_Packed422Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodePSlice_Packed422HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice_Packed422Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice_Packed422Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap_Packed422Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// The job and the records are the same types as for the other groups; the choice of function alone
// selects the output form.
void VU_QVMpeg1_DecodeISlice_Planar420Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISlice_Planar420(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodePSlice_Planar420Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice_Planar420(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeBSlice_Planar420Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice_Planar420(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISliceMap_Planar420Entry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap_Planar420(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// Slices of one picture share its record, including the count of decoded macroblocks, whichever
// kernel decodes them.
void VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISlice_Planar420Filtered(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodePSlice_Planar420FilteredEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice_Planar420Filtered(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice_Planar420Filtered(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap_Planar420Filtered(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// The last of the seven groups; its four kernels would be numbers 24 to 27 in that order.
void VU_QVMpeg1_DecodeISlice_Planar420HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISlice_Planar420Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodePSlice_Planar420HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodePSlice_Planar420Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeBSlice_Planar420Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

void VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry(QVMpeg1SliceJob* job);
uint32_t VU_QVMpeg1_DecodeISliceMap_Planar420Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// Stands outside the groups of four, as number 28, and has no P, B or map counterpart here.
void VU_QVMpeg1_DecodeISlice_Mpeg2Entry(QVMpeg1SliceJob* job);
// With these rules an intra slice still reads the backward and second vectors its macroblock types
// ask for and drops them, which keeps the bit position right for the data that follows.
uint32_t VU_QVMpeg1_DecodeISlice_Mpeg2(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job);

// The unit's build tag; nothing reads it.
extern const char* const kQVMpeg1BuildTag;

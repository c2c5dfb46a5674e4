/*
 * Fills the record through BuildRecord, which runs the writer at once, so info is needed only
 * during construction.
 */
#include "engine/containers/CAvccAtom.h"

#include "engine/codecs/bitstream/H264AvcC.h"

CAvccAtom::CAvccAtom(const H264StreamInfo& info) : CDecoderConfigurationAtom("avcC") {
    BuildRecord([&info](uint8_t* destination, int32_t capacity) { return H264WriteAvcC(info, destination, capacity); });
}

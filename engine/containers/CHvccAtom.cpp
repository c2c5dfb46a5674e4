/*
 * Fills the 'hvcC' payload at construction by passing BuildRecord a writer that forwards to the
 * stream info.
 */
#include "engine/containers/CHvccAtom.h"

CHvccAtom::CHvccAtom(const HEVCStreamInfo& info) : CDecoderConfigurationAtom("hvcC") {
    BuildRecord([&info](uint8_t* destination, int32_t capacity) { return info.WriteHvcC(destination, capacity); });
}

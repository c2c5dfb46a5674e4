#include "portable-core/frames/conversion/FrameConversionHash.h"

void CombineFrameConversionHash(NoxHash128State& state, const NoxHash128State& part)
{
    HashMixWord(state, part.accumulator[0], 32);
    HashMixWord(state, part.accumulator[1], 32);
    HashMixWord(state, part.accumulator[2], 32);
    HashMixWord(state, part.accumulator[3], 33);
}

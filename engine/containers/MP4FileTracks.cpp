/*
 * Frees the 'moov' copy with free, matching ReadMoovAtom's malloc.
 */
#include "engine/containers/MP4FileTracks.h"

#include <cstdlib>

MP4FileTracks::~MP4FileTracks() { std::free(fMoovBuffer); }

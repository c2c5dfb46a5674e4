/*
 * Releases an owned cover image with free; a null pointer is harmless.
 */
#include "engine/containers/MP4UserData.h"

#include <cstdlib>

MP4UserData::~MP4UserData() {
    if (fOwnsCoverImage) {
        std::free(fCoverImageData);
    }
}

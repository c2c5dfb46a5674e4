#pragma once

#include "portable-core/sound/CSoundTraits.h"

// Gives the socket the other's format through its own setters (the virtual
// ones, so a socket that keeps its rate keeps it), calling each only for a
// value that differs.
void AdoptSoundTraits(CSoundTraits& socket, const CSoundTraits& other);

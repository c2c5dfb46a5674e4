/*
 * Builds the entry by setting the last flag byte to 1.
 */
#include "engine/containers/CUrlAtom.h"

CUrlAtom::CUrlAtom() : CQtAtomFull("url ") { mFlags[2] = 1; }

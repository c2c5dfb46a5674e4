#pragma once

class CAbstractFrameConversion;

// What the CPU node factories ask of a conversion before they offer a cost.
// Both sides carry traits that match under rule 7/7/7 and the options ask
// for nothing.
bool CanAliasOnCPU(const CAbstractFrameConversion& conversion);
// Both sides carry traits the CPU image converter can convert with the
// conversion's options.
bool CanBlitOnCPU(const CAbstractFrameConversion& conversion);

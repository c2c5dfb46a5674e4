#pragma once

// The automatic-gain kernels by name. The table (SoundLoopsKernelTable.h) is
// how callers reach them; these names exist for the blocks that have them.

// Blocks 0 and 1: the 32-byte body forms, which report nothing done.
void SoundLoopsAutomaticGainWide(void* record);

// Blocks 9 to 11 (six to eight channels), each in the order of its 24 rows:
// Scale works in place, Mix adds the scaled source into the destination; Mul
// ramps by factor, Add by increment; Limited applies the soft limiter, the
// row with the limiter flag set, scaling and mixing alike.
void SoundLoopsGainScale6MulFloat(void* record);
void SoundLoopsGainScale6MulFloatLimited(void* record);
void SoundLoopsGainScale6MulInt16(void* record);
void SoundLoopsGainScale6MulInt16Limited(void* record);
void SoundLoopsGainScale6MulSwappedInt16(void* record);
void SoundLoopsGainScale6MulSwappedInt16Limited(void* record);
void SoundLoopsGainMix6MulFloat(void* record);
void SoundLoopsGainMix6MulFloatLimited(void* record);
void SoundLoopsGainMix6MulInt16(void* record);
void SoundLoopsGainMix6MulInt16Limited(void* record);
void SoundLoopsGainMix6MulSwappedInt16(void* record);
void SoundLoopsGainMix6MulSwappedInt16Limited(void* record);
void SoundLoopsGainScale6AddFloat(void* record);
void SoundLoopsGainScale6AddFloatLimited(void* record);
void SoundLoopsGainScale6AddInt16(void* record);
void SoundLoopsGainScale6AddInt16Limited(void* record);
void SoundLoopsGainScale6AddSwappedInt16(void* record);
void SoundLoopsGainScale6AddSwappedInt16Limited(void* record);
void SoundLoopsGainMix6AddFloat(void* record);
void SoundLoopsGainMix6AddFloatLimited(void* record);
void SoundLoopsGainMix6AddInt16(void* record);
void SoundLoopsGainMix6AddInt16Limited(void* record);
void SoundLoopsGainMix6AddSwappedInt16(void* record);
void SoundLoopsGainMix6AddSwappedInt16Limited(void* record);
void SoundLoopsGainScale7MulFloat(void* record);
void SoundLoopsGainScale7MulFloatLimited(void* record);
void SoundLoopsGainScale7MulInt16(void* record);
void SoundLoopsGainScale7MulInt16Limited(void* record);
void SoundLoopsGainScale7MulSwappedInt16(void* record);
void SoundLoopsGainScale7MulSwappedInt16Limited(void* record);
void SoundLoopsGainMix7MulFloat(void* record);
void SoundLoopsGainMix7MulFloatLimited(void* record);
void SoundLoopsGainMix7MulInt16(void* record);
void SoundLoopsGainMix7MulInt16Limited(void* record);
void SoundLoopsGainMix7MulSwappedInt16(void* record);
void SoundLoopsGainMix7MulSwappedInt16Limited(void* record);
void SoundLoopsGainScale7AddFloat(void* record);
void SoundLoopsGainScale7AddFloatLimited(void* record);
void SoundLoopsGainScale7AddInt16(void* record);
void SoundLoopsGainScale7AddInt16Limited(void* record);
void SoundLoopsGainScale7AddSwappedInt16(void* record);
void SoundLoopsGainScale7AddSwappedInt16Limited(void* record);
void SoundLoopsGainMix7AddFloat(void* record);
void SoundLoopsGainMix7AddFloatLimited(void* record);
void SoundLoopsGainMix7AddInt16(void* record);
void SoundLoopsGainMix7AddInt16Limited(void* record);
void SoundLoopsGainMix7AddSwappedInt16(void* record);
void SoundLoopsGainMix7AddSwappedInt16Limited(void* record);
void SoundLoopsGainScale8MulFloat(void* record);
void SoundLoopsGainScale8MulFloatLimited(void* record);
void SoundLoopsGainScale8MulInt16(void* record);
void SoundLoopsGainScale8MulInt16Limited(void* record);
void SoundLoopsGainScale8MulSwappedInt16(void* record);
void SoundLoopsGainScale8MulSwappedInt16Limited(void* record);
void SoundLoopsGainMix8MulFloat(void* record);
void SoundLoopsGainMix8MulFloatLimited(void* record);
void SoundLoopsGainMix8MulInt16(void* record);
void SoundLoopsGainMix8MulInt16Limited(void* record);
void SoundLoopsGainMix8MulSwappedInt16(void* record);
void SoundLoopsGainMix8MulSwappedInt16Limited(void* record);
void SoundLoopsGainScale8AddFloat(void* record);
void SoundLoopsGainScale8AddFloatLimited(void* record);
void SoundLoopsGainScale8AddInt16(void* record);
void SoundLoopsGainScale8AddInt16Limited(void* record);
void SoundLoopsGainScale8AddSwappedInt16(void* record);
void SoundLoopsGainScale8AddSwappedInt16Limited(void* record);
void SoundLoopsGainMix8AddFloat(void* record);
void SoundLoopsGainMix8AddFloatLimited(void* record);
void SoundLoopsGainMix8AddInt16(void* record);
void SoundLoopsGainMix8AddInt16Limited(void* record);
void SoundLoopsGainMix8AddSwappedInt16(void* record);
void SoundLoopsGainMix8AddSwappedInt16Limited(void* record);

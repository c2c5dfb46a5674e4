/*
 * Sets a record's start values and clears its context pointer, which must be set again before
 * register access.
 */
#include "engine/usb/chip/HdmiTxState.h"

// Fields not assigned here, such as state and chipVariant, keep their values.
void HdmiTx_InitDefaults(HdmiTxState& state)
{
    state.chipContext = nullptr;
    state.currentMode = kHdmiTxDefaultMode;
    state.audioSampleRate = 48000;
    state.audioBits = 24;
    state.audioChannels = 2;
    state.audioRegisterValues[0] = 0;
    state.audioRegisterValues[1] = 0;
    state.outputFormatID = kHdmiTxDefaultOutputFormat;
    state.audioInputSelection = 0;
    state.edidValid = 0;
    state.hdmiSink = 0;
    state.sinkHasBasicAudio = 0;
    state.alternateTimingFlag = 0;
    state.timingGeneratorFlag = 0;
}

void HdmiTx_ContextHook(HdmiTxState&) {}

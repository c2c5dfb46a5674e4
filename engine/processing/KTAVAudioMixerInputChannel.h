#pragma once

#include <array>
#include <string>

// What the PCM audio mixer keeps about one of its inputs: gains (element 0
// is applied to the mix; element 1 is only stored), the meter readings of
// channels 0 and 1 in dB, the meter's fall rate in dB per second, the source
// unit feeding the input, the sink unit of each output the input is routed
// to, and whether it is the base input of the output it was routed to last.
struct KTAVAudioMixerInputChannel {
    std::array<double, 2> inputGain{1.0, 1.0};
    std::array<double, 2> vuLevel{-144.0, -144.0};
    double vuDecreaseValue = 48.0;
    std::string inputSourceID;
    std::array<std::string, 8> outputSinkID;
    bool isBaseTrack = false;
};

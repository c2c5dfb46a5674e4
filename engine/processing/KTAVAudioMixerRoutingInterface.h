#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <string>
#include <vector>

// The routing side of the PCM audio mixer (filter type 8): eight inputs that
// carry a source's object ID, eight outputs that carry a sink's, and routes
// from inputs to outputs. The processor reaches the mixer through it.
class KTAVAudioMixerRoutingInterface {
public:
    virtual ~KTAVAudioMixerRoutingInterface() = default;

    // The input (0 to 7) bound to this source ID; an empty ID finds the
    // first free input. -1 when none.
    virtual int FindInputBySourceID(const std::string& sourceID) = 0;
    // The same over the outputs and sink IDs.
    virtual int FindOutputBySinkID(const std::string& sinkID) = 0;
    // Binds the sink to an output and each source to an input, routes those
    // inputs to that output and marks the input of baseSourceID as the base
    // track. With keep the other outputs' routes stay. ErrNotFound when the
    // engine manager holds no unit of one of the IDs, ErrNotInitialized on
    // an uninitialised mixer.
    virtual KTAVResult RouteSourcesToSink(const std::vector<KTAVSourceDescriptor>& sources,
                                          const std::string& baseSourceID, const std::string& sinkID,
                                          bool keep) = 0;
    // The sources routed to the sink's output (object IDs only); empty when
    // the sink has no output.
    virtual std::vector<KTAVSourceDescriptor> GetRoutedSources(const std::string& sinkID) = 0;
};

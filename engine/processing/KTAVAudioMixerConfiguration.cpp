#include "engine/processing/KTAVAudioMixerConfiguration.h"

#include "engine/settings/KTAVNlohmannJSON.h"

#include <cstdio>

namespace {

// "%s%d": the key stem and the decimal index.
std::string Key(const char* stem, int index)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s%d", stem, index);
    return text;
}

KTAVAudioMixerInputChannel ReadChannel(const nlohmann::json& element)
{
    KTAVAudioMixerInputChannel channel;
    for (int j = 0; j < 2; ++j) {
        channel.inputGain[j] = GetJSONFloat(element, Key("inputGain", j), 0.0f);
        channel.vuLevel[j] = GetJSONFloat(element, Key("vuLevel", j), 0.0f);
    }
    for (int k = 0; k < 8; ++k)
        channel.outputSinkID[k] = GetJSONString(element, Key("outputSinkID", k), "");
    channel.vuDecreaseValue = GetJSONFloat(element, "vuDecreaseValue", 0.0f);
    channel.inputSourceID = GetJSONString(element, "inputSourceID", "");
    channel.isBaseTrack = GetJSONBool(element, "isBaseTrack", false);
    return channel;
}

} // namespace

KTAVAudioMixerConfiguration::KTAVAudioMixerConfiguration(const nlohmann::json& root)
{
    // A root that is not an object is the library's type error 305; an
    // object without "inputChannels" is refused too (at() throws), so that
    // no configuration is read from it.
    nlohmann::json channels = root.is_object() ? root.at("inputChannels") : root["inputChannels"];
    if (channels.is_null())
        channels = nlohmann::json::array();
    if (!channels.is_array())
        throw nlohmann::json::type_error::create(305, "\"inputChannels\" is neither an array nor null", &channels);
    for (int c = 0; c < kInputCount; ++c) {
        const nlohmann::json element = c < static_cast<int>(channels.size()) ? channels[c] : nlohmann::json();
        mInputs[c] = ReadChannel(element);
    }
}

std::string KTAVAudioMixerConfiguration::ToJSON() const
{
    nlohmann::json root;
    for (const KTAVAudioMixerInputChannel& channel : mInputs) {
        if (channel.inputSourceID.empty())
            continue;
        nlohmann::json entry = nlohmann::json::object();
        for (int j = 0; j < 2; ++j) {
            entry[Key("inputGain", j)] = channel.inputGain[j];
            entry[Key("vuLevel", j)] = channel.vuLevel[j];
        }
        for (int k = 0; k < 8; ++k) {
            if (!channel.outputSinkID[k].empty())
                entry[Key("outputSinkID", k)] = channel.outputSinkID[k];
        }
        entry["inputSourceID"] = channel.inputSourceID;
        entry["isBaseTrack"] = channel.isBaseTrack;
        entry["vuDecreaseValue"] = channel.vuDecreaseValue;
        root["inputChannels"].push_back(std::move(entry));
    }
    // Invalid UTF-8 in an ID is replaced: the library's error would escape
    // the property's getter, where nothing catches it, and end the process.
    return root.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

KTAVResult KTAVAudioMixerConfiguration::FromJSON(const std::string& text)
{
    // The library's errors are a refusal here: thrown on, they would leave
    // the property's setter, where nothing catches them, and a damaged text
    // set by name would end the process. The configuration stays as it was.
    try {
        KTAVAudioMixerConfiguration parsed = Parse(text);
        mInputs = std::move(parsed.mInputs);
    } catch (const nlohmann::json::exception&) {
        return KTAVResult::ErrInvalidParameter;
    }
    return KTAVResult::Ok;
}

KTAVAudioMixerConfiguration KTAVAudioMixerConfiguration::Parse(const std::string& text)
{
    return KTAVAudioMixerConfiguration(nlohmann::json::parse(text));
}

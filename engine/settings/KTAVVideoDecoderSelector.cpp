#include "engine/settings/KTAVVideoDecoderSelector.h"

#include "engine/settings/KTAVSettingsJSON.h"

namespace {

void ReadDecoderType(const TJSON& json, const char* key, int32_t& field)
{
    int64_t value = -1;
    ReadJSONInt(json, key, value);
    if (value >= 0 && value <= INT32_MAX)
        field = static_cast<int32_t>(value);
}

} // namespace

std::string KTAVVideoDecoderSelector::ToJSON() const
{
    TJSON json;
    json.SetInt("decoderTypeH264", decoderTypeH264);
    json.SetBool("decoderAutomaticH264", decoderAutomaticH264);
    json.SetInt("decoderTypeHEVC", decoderTypeHEVC);
    json.SetBool("decoderAutomaticHEVC", decoderAutomaticHEVC);
    json.SetString("decoderTypeInfo", "KTAVVideoDecoderType { Unknown, MainConcept, Intel, NVIDIA, AMD, LAV }");
    return json.ToString(nullptr);
}

KTAVResult KTAVVideoDecoderSelector::FromJSON(const std::string& text)
{
    const TJSON json(text);
    ReadJSONBool(json, "decoderAutomaticH264", decoderAutomaticH264);
    ReadDecoderType(json, "decoderTypeH264", decoderTypeH264);
    ReadJSONBool(json, "decoderAutomaticHEVC", decoderAutomaticHEVC);
    ReadDecoderType(json, "decoderTypeHEVC", decoderTypeHEVC);
    return KTAVResult::Ok;
}

bool KTAVVideoDecoderSelector::operator==(const KTAVVideoDecoderSelector& other) const
{
    return decoderTypeH264 == other.decoderTypeH264 && decoderAutomaticH264 == other.decoderAutomaticH264 &&
           decoderTypeHEVC == other.decoderTypeHEVC && decoderAutomaticHEVC == other.decoderAutomaticHEVC;
}

#include "engine/settings/KTAVSettingsJSON.h"

#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cmath>
#include <limits>

namespace {

bool PresentMember(const TJSON& object, const std::string& key, TJSON& member)
{
    if (!object.IsObject())
        return false;
    member = object.GetMember(key);
    return member.HasValue();
}

// A double side truncated toward zero; NaN and values beyond int32 count as 0.
int32_t TruncatedSide(double value)
{
    if (!(value > 0.0) || value >= 2147483648.0)
        return 0;
    return static_cast<int32_t>(std::trunc(value));
}

} // namespace

KTAVResult ReadJSONInt(const TJSON& object, const std::string& key, int64_t& value)
{
    TJSON member;
    if (!PresentMember(object, key, member))
        return KTAVResult::ErrNotFound;
    value = member.GetInt();
    return KTAVResult::Ok;
}

KTAVResult ReadJSONBool(const TJSON& object, const std::string& key, bool& value)
{
    TJSON member;
    if (!PresentMember(object, key, member))
        return KTAVResult::ErrNotFound;
    value = member.GetBool();
    return KTAVResult::Ok;
}

KTAVResult ReadJSONString(const TJSON& object, const std::string& key, std::string& value)
{
    TJSON member;
    if (!PresentMember(object, key, member))
        return KTAVResult::ErrNotFound;
    value = member.GetString();
    return KTAVResult::Ok;
}

KTAVResult ReadJSONDouble(const TJSON& object, const std::string& key, double& value)
{
    TJSON member;
    if (!PresentMember(object, key, member))
        return KTAVResult::ErrNotFound;
    value = member.GetDouble();
    return KTAVResult::Ok;
}

KTAVResult ReadJSONSize(const TJSON& object, const std::string& key, int32_t& width, int32_t& height)
{
    TJSON member;
    if (!PresentMember(object, key, member) || !member.IsObject())
        return KTAVResult::ErrNotFound;
    const int32_t w = TruncatedSide(member.GetMember("width").GetDouble());
    const int32_t h = TruncatedSide(member.GetMember("height").GetDouble());
    if (w <= 0 || h <= 0)
        return KTAVResult::ErrNotFound;
    width = w;
    height = h;
    return KTAVResult::Ok;
}

KTAVResult ReadJSONMember(const TJSON& object, const std::string& key, TJSON& value)
{
    TJSON member;
    if (!PresentMember(object, key, member))
        return KTAVResult::ErrNotFound;
    value = member;
    return KTAVResult::Ok;
}

KTAVResult WriteJSONSize(TJSON& object, const std::string& key, int32_t width, int32_t height)
{
    TJSON size;
    size.SetDouble("width", width);
    size.SetDouble("height", height);
    object.SetMember(key, size);
    return KTAVResult::Ok;
}

KTAVResult WriteJSONObject(const KTAVJSONSerializationInterface& record, const std::string& key, TJSON& object)
{
    const std::string text = record.ToJSON();
    if (text.empty())
        return KTAVResult(KTAVResult::ErrInvalidParameter, "%s: empty JSON text", key.c_str());
    bool whole = false;
    const TJSON parsed = TJSON::Parse(text.data(), text.size(), &whole);
    if (!whole || !parsed.IsObject())
        return KTAVResult(KTAVResult::ErrInvalidParameter, "%s: JSON text does not parse", key.c_str());
    object.SetMember(key, parsed);
    return KTAVResult::Ok;
}

KTAVResult ReadJSONObject(const TJSON& object, const std::string& key, KTAVJSONSerializationInterface& record)
{
    TJSON member;
    if (!PresentMember(object, key, member))
        return KTAVResult::ErrNotFound;
    return record.FromJSON(member.ToString(nullptr));
}

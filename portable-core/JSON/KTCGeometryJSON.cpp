// The JSON forms of the geometry values. They live with the JSON library,
// which itself builds on the portable core that holds the values.

#include "portable-core/JSON/TJSON.h"
#include "portable-core/geometry/KTCPoint.h"
#include "portable-core/geometry/KTCRect.h"
#include "portable-core/geometry/KTCSize.h"

TJSON KTCPoint::ToJSON() const
{
    TJSON json = TJSON::EmptyObject();
    json.SetDouble("x", x);
    json.SetDouble("y", y);
    return json;
}

void KTCPoint::FromJSON(const TJSON& json)
{
    x = json.GetMember("x").GetDouble();
    y = json.GetMember("y").GetDouble();
}

TJSON KTCSize::ToJSON() const
{
    TJSON json = TJSON::EmptyObject();
    json.SetDouble("width", width);
    json.SetDouble("height", height);
    return json;
}

void KTCSize::FromJSON(const TJSON& json)
{
    width = json.GetMember("width").GetDouble();
    height = json.GetMember("height").GetDouble();
}

TJSON KTCRect::ToJSON() const
{
    TJSON json = TJSON::EmptyObject();
    json.SetMember("pos", pos.ToJSON());
    json.SetMember("size", size.ToJSON());
    return json;
}

void KTCRect::FromJSON(const TJSON& json)
{
    *this = KTCRect{};
    pos.FromJSON(json.GetMember("pos"));
    size.FromJSON(json.GetMember("size"));
}

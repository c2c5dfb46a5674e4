#pragma once

// Keyed reading and writing of settings members on TJSON objects. A reader
// takes a member only when it is present and not null, converts it as TJSON
// converts values, and leaves the target alone otherwise.

#include "engine/core/KTAVResult.h"
#include "portable-core/JSON/TJSON.h"

#include <cstdint>
#include <string>

class KTAVJSONSerializationInterface;

// 1 when the member was taken, -13 when it is missing or null.
KTAVResult ReadJSONInt(const TJSON& object, const std::string& key, int64_t& value);
KTAVResult ReadJSONBool(const TJSON& object, const std::string& key, bool& value);
KTAVResult ReadJSONString(const TJSON& object, const std::string& key, std::string& value);
KTAVResult ReadJSONDouble(const TJSON& object, const std::string& key, double& value);
// A {"width", "height"} member, taken only when both sides are greater than 0
// (each truncated toward zero); -13 otherwise.
KTAVResult ReadJSONSize(const TJSON& object, const std::string& key, int32_t& width, int32_t& height);
// The member itself (shared node).
KTAVResult ReadJSONMember(const TJSON& object, const std::string& key, TJSON& member);

// Writes {"width", "height"} as doubles under key.
KTAVResult WriteJSONSize(TJSON& object, const std::string& key, int32_t width, int32_t height);
// Sets the parsed ToJSON text of record as the member key; -8 (and the member
// left out) when the text is empty or is not one JSON object.
KTAVResult WriteJSONObject(const KTAVJSONSerializationInterface& record, const std::string& key, TJSON& object);

// A record's FromJSON fed with a member's compact text; -13 when the member is
// missing or null.
KTAVResult ReadJSONObject(const TJSON& object, const std::string& key, KTAVJSONSerializationInterface& record);

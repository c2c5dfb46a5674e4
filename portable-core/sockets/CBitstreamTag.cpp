#include "portable-core/sockets/CBitstreamTag.h"

#include <typeinfo>

CBitstreamTag::~CBitstreamTag() = default;

void CBitstreamTag::Print(CLogText& text)
{
    const char* typeName = typeid(*this).name();
    text.AppendFormat(96, "[Tag:%s@0x%p]", typeName, static_cast<const void*>(this));
}

int CBitstreamTag::TagQuery()
{
    return 0;
}

int32_t CBitstreamTag::GetBalanceUnits(int32_t* /*key*/)
{
    return 0;
}

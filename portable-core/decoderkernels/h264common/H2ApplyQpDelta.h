#pragma once

#include <cstdint>

// mb_qp_delta outside -26..25 fails; else QP_Y moves modulo 52.
inline bool H2ApplyQpDelta(int32_t& qpY, int32_t delta)
{
    if (delta < -26 || delta > 25)
        return false;
    qpY = (qpY + delta + 52) % 52;
    return true;
}

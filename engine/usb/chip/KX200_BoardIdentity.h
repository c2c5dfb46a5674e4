#pragma once

#include <cstdint>

// The identity of the board a chip context drives. Only product and vendor
// are set; the board codes stay 0.
struct KX200_BoardIdentity {
    uint16_t boardCode0 = 0;
    uint16_t boardCode1 = 0;
    uint16_t productID = 0;
    uint16_t vendorID = 0;
};

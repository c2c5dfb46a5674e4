#pragma once

// The sink of the front-end kernels: each macroblock becomes a record in the
// queue's rings, with its residual after the inverse transform; no samples
// are touched.
struct H2RecordSink {
    static constexpr bool kPixels = false;
};

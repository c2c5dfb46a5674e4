#pragma once

// The sink of the single-pass kernels: reconstructed samples go straight into
// the picture planes.
struct H2PixelSink {
    static constexpr bool kPixels = true;
};

#pragma once

// Registers the CUDA conversion-node factories and the CUDA span modifier,
// once per process however often (and from however many threads) it is
// called. Run by the interop statics once the CUDA library has loaded.
void RegisterCudaConversionNodes();

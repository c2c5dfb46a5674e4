#pragma once

// Marks that a caller holds copy resources on a GPU object; it carries
// nothing on this platform.
struct KTAVGPUMetalCopyBufferResources {};

// Device build of the conversion kernels (see scripts/make-cuda-kernels.sh,
// which also declares the three texture references the kernels read).
#define KERNEL(name) extern "C" __attribute__((global)) void name
#define KPARAMS
#define KARGS
#define DEVFN static __attribute__((device)) inline
extern "C" __attribute__((device)) int __nvvm_read_ptx_sreg_tid_x();
extern "C" __attribute__((device)) int __nvvm_read_ptx_sreg_tid_y();
extern "C" __attribute__((device)) int __nvvm_read_ptx_sreg_ntid_x();
extern "C" __attribute__((device)) int __nvvm_read_ptx_sreg_ntid_y();
extern "C" __attribute__((device)) int __nvvm_read_ptx_sreg_ctaid_x();
extern "C" __attribute__((device)) int __nvvm_read_ptx_sreg_ctaid_y();
#define THREAD_X (__nvvm_read_ptx_sreg_ntid_x() * __nvvm_read_ptx_sreg_ctaid_x() + __nvvm_read_ptx_sreg_tid_x())
#define THREAD_Y (__nvvm_read_ptx_sreg_ntid_y() * __nvvm_read_ptx_sreg_ctaid_y() + __nvvm_read_ptx_sreg_tid_y())
#define LOAD8(p) ((unsigned)*(p))
#define STORE8(p, v) (*(p) = (v))
#define FMAF(a, b, c) __builtin_fmaf((a), (b), (c))
#define FMA(a, b, c) __builtin_fma((a), (b), (c))
#define F2U(f) ((unsigned)(f))
#define TEX2D_REF(ref, u, v, a)                                                                   \
    asm volatile("tex.2d.v4.u32.f32 {%0, %1, %2, %3}, [" ref ", {%4, %5}];"                       \
                 : "=r"((a)[0]), "=r"((a)[1]), "=r"((a)[2]), "=r"((a)[3])                         \
                 : "f"(u), "f"(v))
#define TEX2D(n, u, v, a)                      \
    do {                                       \
        if constexpr ((n) == 0)                \
            TEX2D_REF("GlobalTex0", u, v, a);  \
        else if constexpr ((n) == 1)           \
            TEX2D_REF("GlobalTex1", u, v, a);  \
        else                                   \
            TEX2D_REF("GlobalTex2", u, v, a);  \
    } while (0)
#include "CudaKernels.inc"

#pragma once
// What the processor offers, asked once: the scanning code picks its vector
// paths by it.

namespace tallyrook {

#if defined(__x86_64__)
inline bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace tallyrook

#pragma once
// PEXA_AVX2_CLONES before a function compiles it twice, for processors with AVX2 and for any
// x86-64, the one to run chosen when the program starts (GCC on x86-64; elsewhere it is
// compiled once as it is). The functions inlined into it are compiled into each clone (mark
// them PEXA_INLINE: a function left out of line is compiled once, for any x86-64). The
// same operations either way (no contraction into fused multiply-adds: -ffp-contract=off),
// so the same bits: wider registers, fewer instructions. For the loops over many components
// that the compiler vectorises by itself.

//
// PEXA_IVDEP before a loop tells the compiler that its iterations carry no dependence through
// memory (no check of overlaps at run time, no second loop for them).
//
// Under the thread sanitizer the clones are left out: their resolvers run while the program
// is loaded, before the sanitizer's runtime is ready, and the program would crash at start.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define PEXA_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define PEXA_INLINE [[gnu::always_inline]] inline
#define PEXA_IVDEP _Pragma("GCC ivdep")
#else
#define PEXA_AVX2_CLONES
#define PEXA_INLINE inline
#define PEXA_IVDEP
#endif

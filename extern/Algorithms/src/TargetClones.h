#pragma once

// HALVEX_TARGET_CLONES compiles a function twice on x86-64, for the baseline instruction set and
// for the x86-64-v3 level (AVX2), and the copy to run is picked once, when the process starts, by
// what the processor supports. Only for functions whose every element is computed by the same
// operations on both levels: v3 has fused multiply-add, and a product that the compiler fused
// into a sum there would round differently from the baseline copy (files whose arithmetic is
// cloned are built with -ffp-contract=off, or keep every product out of reach of a sum).
//
// ThreadSanitizer instruments the resolvers that pick a clone, and they run before its runtime
// starts; its builds keep the baseline code only.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_THREAD__)
    #define HALVEX_TARGET_CLONES __attribute__ ((target_clones ("default", "arch=x86-64-v3")))
#else
    #define HALVEX_TARGET_CLONES
#endif

#pragma once

// Marks a per-pixel loop to be built twice on x86-64 Linux, for the baseline processor and for
// AVX2; the loader picks the one the processor runs: twice the lanes where they exist.
#if defined(__linux__) && defined(__x86_64__) && !defined(PLUMVERA_SANITIZED)
#define PLUMVERA_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PLUMVERA_WIDE_VECTORS
#endif

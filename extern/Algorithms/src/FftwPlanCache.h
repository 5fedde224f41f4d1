#pragma once

#include "Algorithms/VectorLibrary.h"

struct fftwf_plan_s;

/// The FFTW plans of the accelerated flavour, shared by every instance in the process: one forward
/// (real to complex) and one inverse (complex to real) plan per transform length and planning
/// rigour, made when the first instance of that length is created and kept until the process
/// ends. Instances execute them on their own arrays (FFTW's new-array execute calls), which must
/// come from FFTW's allocator, as the plans' planning arrays did, so that the same code runs.
///
/// Reproducibility: measured plans are chosen by timing, so two processes could choose
/// differently and round differently. Every measured plan is therefore recorded as FFTW wisdom in
/// `$XDG_CONFIG_HOME/halvex/QUORAL/fftw-wisdom` (`~/.config` when the variable is unset), read
/// back before the first measured planning of a process: once a machine has planned a length,
/// every later process there runs the same plan and renders the same bits. The file is written
/// through a temporary file and a rename, so concurrent processes never read half of it; where it
/// cannot be read or written, planning goes on without it.
///
/// Threads: `plansFor` on any thread but the audio thread (it may plan, which takes up to about
/// a second per length the first time on a machine); it holds the lock of every FFTW planner call
/// of this library (the plans are never destroyed, so planning is its only planner call).
/// Executing the plans needs no lock.
class FftwPlanCache
{
public:
    struct Plans
    {
        fftwf_plan_s* forward = nullptr; ///< N real samples -> N/2 + 1 interleaved complex bins
        fftwf_plan_s* inverse = nullptr; ///< N/2 + 1 bins -> N samples, unnormalised; overwrites its input
    };

    /// The plans of an N-point transform planned with `planning`, made on the first call for that
    /// pair. Throws std::bad_alloc when FFTW cannot plan or memory runs out.
    [[nodiscard]] static Plans plansFor (int fftSize, FftPlanning planning);
};

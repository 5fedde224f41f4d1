#include "TransformClock.h"

#include <fftw3.h>

#include <chrono>

#if defined(__x86_64__)
    #include <x86intrin.h>
#endif

class CosineTransform;

namespace
{
bool counting = false;
bool insideCosineTransform = false;
std::uint64_t ticks = 0;
std::uint64_t count = 0;
std::uint64_t cosineTransformTicks = 0;
std::uint64_t ticksInsideCosineTransforms = 0;

template <typename Execute>
void timed (Execute&& execute) noexcept
{
    if (! counting)
    {
        execute();
        return;
    }

    const auto start = transformclock::now();
    execute();
    const auto taken = transformclock::now() - start;
    ticks += taken;
    ++count;

    if (insideCosineTransform)
        ticksInsideCosineTransforms += taken;
}
} // namespace

namespace transformclock
{
void setCounting (bool shouldCount) noexcept { counting = shouldCount; }
std::uint64_t transformTicks() noexcept { return ticks; }
std::uint64_t transformCount() noexcept { return count; }

std::uint64_t allTransformTicks() noexcept
{
    return ticks - ticksInsideCosineTransforms + cosineTransformTicks;
}

void reset() noexcept
{
    ticks = 0;
    count = 0;
    cosineTransformTicks = 0;
    ticksInsideCosineTransforms = 0;
}

std::uint64_t now() noexcept
{
#if defined(__x86_64__)
    // A few cycles, against tens of nanoseconds for the system clock: a 1024-point transform
    // takes about a microsecond, so the clock must stay out of what it measures.
    return __rdtsc();
#else
    return static_cast<std::uint64_t> (std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count());
#endif
}
} // namespace transformclock

// The linker sends the plug-in's calls of these FFTW functions here (--wrap), and `__real_...`
// to FFTW itself.
extern "C"
{
void __real_fftwf_execute (const fftwf_plan plan);
void __real_fftwf_execute_dft_r2c (const fftwf_plan plan, float* in, fftwf_complex* out);
void __real_fftwf_execute_dft_c2r (const fftwf_plan plan, fftwf_complex* in, float* out);

void __wrap_fftwf_execute (const fftwf_plan plan)
{
    timed ([&] { __real_fftwf_execute (plan); });
}

void __wrap_fftwf_execute_dft_r2c (const fftwf_plan plan, float* in, fftwf_complex* out)
{
    timed ([&] { __real_fftwf_execute_dft_r2c (plan, in, out); });
}

void __wrap_fftwf_execute_dft_c2r (const fftwf_plan plan, fftwf_complex* in, float* out)
{
    timed ([&] { __real_fftwf_execute_dft_c2r (plan, in, out); });
}

// CosineTransform::transform (float*, const float*, int, int) by its mangled name, the object
// first, as the platform's calling convention passes it.
void __real__ZN15CosineTransform9transformEPfPKfii (CosineTransform* transform, float* out, const float* in, int numInputs, int numOutputs) noexcept;

void __wrap__ZN15CosineTransform9transformEPfPKfii (CosineTransform* transform, float* out, const float* in, int numInputs, int numOutputs) noexcept
{
    if (! counting)
    {
        __real__ZN15CosineTransform9transformEPfPKfii (transform, out, in, numInputs, numOutputs);
        return;
    }

    insideCosineTransform = true;
    const auto start = transformclock::now();
    __real__ZN15CosineTransform9transformEPfPKfii (transform, out, in, numInputs, numOutputs);
    cosineTransformTicks += transformclock::now() - start;
    insideCosineTransform = false;
}
}

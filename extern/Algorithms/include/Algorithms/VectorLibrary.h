#pragma once

#include <cstddef>

class ChvxfFFT_If;

/// The process-wide dispatch table through which the DSP library does all float-vector
/// arithmetic, obtains its float buffers and creates its FFT instances.
///
/// Two flavours fill it: the portable one (plain loops, the radix-4 real FFT) and the
/// accelerated one (loops written for the compiler's vectoriser, FFTW for the transform).
/// `initVectorLibrary(-1)` installs the accelerated flavour over the portable one, which is
/// what the product runs.
///
/// Counts are 32-bit signed; every slot on plain arrays works in place on its first array
/// and leaves all arrays untouched for n <= 0. No slot allocates except `allocate`,
/// `fftCreateInstance` and `fftDestroyInstance`; the others may run on the audio thread.
///
/// Packed spectrum of an N-point real transform (N floats), in the installed flavour's order:
/// - accelerated: Re X0 ... Re X(N/2-1), X(N/2), Im X1 ... Im X(N/2-1)
///   (realIndex(k) = k, imagIndex(k, N/2) = k + N/2);
/// - portable: X0, X(N/2), Re X1, Im X1, Re X2, Im X2, ... (realIndex(k) = 2k, imagIndex = 2k + 1).
/// Split bins, as `packSpectrum`/`unpackSpectrum` read and write them: a real array of N/2 + 1
/// values (bins 0 to N/2) and an imaginary array of N/2 - 1 values (bin k at index k - 1).
struct VectorFunctionTable
{
    void* (*identity) (void* value);                                               //  0
    float* (*allocate) (int count);                                                 //  1
    void (*free) (float** pointer);                                                 //  2
    void (*clear) (float* p, int n);                                                //  3
    void (*maxValueIndex) (const float* p, float* maxOut, unsigned* indexOut, int n); //  4
    void (*maximum) (float* a, const float* b, int n);                              //  5
    void (*standardDeviation) (const float* p, float* out, int n);                  //  6
    void (*mean) (const float* p, float* out, int n);                               //  7
    void (*rms) (const float* p, float* out, int n);                                //  8
    void (*add) (float* a, const float* b, int n);                                  //  9
    void (*addScalar) (float* a, int n, float s);                                   // 10
    void (*subtract) (float* a, const float* b, int n);                             // 11
    void (*multiply) (float* a, const float* b, int n);                             // 12
    void (*scale) (float* a, int n, float s);                                       // 13
    void (*divide) (float* a, const float* b, int n);                               // 14
    void (*multiplyAdd) (float* d, const float* a, const float* b, int n);          // 15
    void (*absolute) (float* a, int n);                                             // 16
    void (*exponential) (float* a, int n);                                          // 17
    void (*squareRoot) (float* a, int n);                                           // 18
    void (*logarithm) (float* a, int n, float floor, float floorValue);             // 19
    void (*replaceBelow) (float* a, int n, float threshold, float value);           // 20
    void (*replaceAbove) (float* a, int n, float threshold, float value);           // 21
    void (*dotProduct) (const float* a, const float* b, float* out, int n);         // 22
    void (*packSpectrum) (float* packed, const float* re, const float* im, int n);  // 23, n = N
    void (*unpackSpectrum) (float* re, float* im, const float* packed, int n);      // 24, n = N
    void (*spectrumAdd) (float* a, const float* b, int n);                          // 25, n = N/2
    void (*spectrumMultiply) (float* a, const float* b, int n);                     // 26, n = N/2
    void (*reserved) ();                                                            // 27
    void (*spectrumPhase) (float* out, const float* packed, int n);                 // 28, n = N/2
    void (*spectrumMultiplyAdd) (float* acc, const float* a, const float* b, int n); // 29, n = N/2
    void (*spectrumMagnitude) (float* out, const float* packed, int n);             // 30, n = N/2
    void (*spectrumConjugate) (float* packed, int n);                               // 31, n = N
    void (*wrapPhase) (float* out, const float* in, int n);                         // 32
    void (*sinCos) (float* sinOut, float* cosOut, const float* in, int n);          // 33
    int (*fftCreateInstance) (ChvxfFFT_If** instance, int blockSize, int zeroPadFactor, int windowType); // 34
    int (*fftDestroyInstance) (ChvxfFFT_If** instance);                             // 35
    void (*minValueIndex) (const float* p, float* minOut, unsigned* indexOut, int n); // 36
    int (*realIndex) (int k);                                                       // 37
    int (*imagIndex) (int k, int n);                                                // 38
};

/// The table itself: all slots null until the first `initVectorLibrary`, afterwards only read.
extern VectorFunctionTable vectorFunctionTable;

/// Installed levels of the table.
enum VectorLibraryLevel : int
{
    vectorLibraryUninitialised = -1,
    vectorLibraryPortable = 0,
    vectorLibraryAccelerated = 10
};

/// Result code of the FFT slots for an unsupported size or a foreign or null instance.
inline constexpr int fftErrorUnsupported = 5000003;

/// Fills the table. Level 0 installs the portable flavour alone; any other level installs the
/// accelerated flavour over it. Returns at once when the table is already initialised and
/// either level is -1 or the installed level is at most `level`.
/// Threads: runs during static initialisation; it takes no lock, so nothing may call through
/// the table while it changes. Tests switch flavours only between test cases.
void initVectorLibrary (int level);

/// The level installed now (`VectorLibraryLevel`).
[[nodiscard]] int getInstalledVectorLibraryLevel();

/// Installs exactly the given flavour (portable or accelerated), whatever was installed before;
/// for tests and benchmarks that compare the two. Same threading rule as `initVectorLibrary`.
void selectVectorLibraryFlavour (VectorLibraryLevel level);

/// How the accelerated flavour plans the transforms of instances created from now on.
/// - `measured` (the default): FFTW times candidate algorithms once per transform length in the
///   process and keeps the fastest for every later instance of that length; the choice is kept as
///   wisdom in the user's configuration folder, so the same machine always runs the same plan and
///   renders the same bits. The first planning of a length on a machine takes up to about a
///   second; later ones, in this process or another, milliseconds.
/// - `estimated`: FFTW's fixed choice without timing: slower transforms, the same plan on every
///   machine with the same instruction set, for results that must not depend on the machine's
///   history (the output-hash tests).
/// The portable flavour does not plan. Threads: set it while no instance is being created.
enum class FftPlanning
{
    measured,
    estimated
};

void setFftPlanning (FftPlanning planning) noexcept;
[[nodiscard]] FftPlanning getFftPlanning() noexcept;

using MemoryAllocateHook = void* (*) (std::size_t bytes, std::size_t alignment);
using MemoryFreeHook = void (*) (void* pointer);

/// Where every buffer and object of the DSP library comes from; default `std::malloc`/`std::free`.
extern MemoryAllocateHook memoryAllocateHook;
extern MemoryFreeHook memoryFreeHook;

/// Throws std::bad_alloc when the hook returns null. Not for the audio thread.
[[nodiscard]] void* allocateMemory (std::size_t bytes, std::size_t alignment);
void freeMemory (void* pointer);

#pragma once

/// In-place real FFT of n floats (n a power of two, n >= 4) in single precision, needing no
/// platform library. A radix-4 complex FFT of n/2 points runs on the samples taken as interleaved
/// complex pairs; a split step separates the spectra of the even and odd samples.
///
/// direction +1: the frame in `a` becomes its packed spectrum: a[0] = X0 (DC), a[1] = X(n/2)
///               (Nyquist), a[2k] = Re Xk, a[2k+1] = Im Xk for k = 1 ... n/2 - 1, where
///               Xk = sum x[m] e^(-2 pi i k m / n), unnormalised.
/// direction -1: a packed spectrum in `a` becomes n/2 times the frame.
///
/// Tables: `workArea` (portableRealFftWorkAreaSize(n) ints) and `table`
/// (portableRealFftTableSize(n) floats) belong to the caller. workArea[0] must be 0 before the
/// first call with a new pair; the first call builds the twiddle and split-step tables there, and
/// later calls reuse them for every n up to the size they were built for (a larger n rebuilds
/// them, so both arrays must then be sized for it).
/// Threads: calls sharing a work area and table must not overlap. Real-time: allocates nothing;
/// after the tables are built, a call takes no more than arithmetic.
void portableRealFft (int n, int direction, float* a, int* workArea, float* table) noexcept;

/// ints the work area needs for n: the integer part of sqrt (n / 2) in single precision, plus 2.
[[nodiscard]] int portableRealFftWorkAreaSize (int n) noexcept;

/// floats the table is given for n: floor (5n / 4) + 1 (n / 2 are used).
[[nodiscard]] int portableRealFftTableSize (int n) noexcept;

#include "PortableRealFft.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float quarterPi = 0.7853982f;

struct Complex
{
    float re;
    float im;
};

Complex load (const float* a, int position) noexcept
{
    return { a[position], a[position + 1] };
}

void store (float* a, int position, Complex value) noexcept
{
    a[position] = value.re;
    a[position + 1] = value.im;
}

Complex operator+ (Complex x, Complex y) noexcept { return { x.re + y.re, x.im + y.im }; }
Complex operator- (Complex x, Complex y) noexcept { return { x.re - y.re, x.im - y.im }; }
Complex operator* (Complex w, Complex x) noexcept { return { w.re * x.re - w.im * x.im, w.re * x.im + w.im * x.re }; }

/// x + i y and x - i y.
Complex plusITimes (Complex x, Complex y) noexcept { return { x.re - y.im, x.im + y.re }; }
Complex minusITimes (Complex x, Complex y) noexcept { return { x.re + y.im, x.im - y.re }; }

void swapPairs (float* a, int first, int second) noexcept
{
    std::swap (a[first], a[second]);
    std::swap (a[first + 1], a[second + 1]);
}

/// Puts the n/2 complex pairs of a into bit-reversed order (n >= 8); `offset` is scratch of about
/// sqrt (n/2) ints. Each swap is done once, four pairs at a time where the index bits allow.
void bitReverse (int n, int* offset, float* a) noexcept
{
    offset[0] = 0;
    int l = n;
    int m = 1;

    while (8 * m < l)
    {
        l /= 2;

        for (int j = 0; j < m; ++j)
            offset[m + j] = offset[j] + l;

        m *= 2;
    }

    const int m2 = 2 * m;

    if (8 * m == l)
    {
        for (int k = 0; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                int j1 = 2 * j + offset[k];
                int k1 = 2 * k + offset[j];
                swapPairs (a, j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapPairs (a, j1, k1);
                j1 += m2;
                k1 -= m2;
                swapPairs (a, j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swapPairs (a, j1, k1);
            }

            const int j1 = 2 * k + m2 + offset[k];
            swapPairs (a, j1, j1 + m2);
        }
    }
    else
    {
        for (int k = 1; k < m; ++k)
        {
            for (int j = 0; j < k; ++j)
            {
                const int j1 = 2 * j + offset[k];
                const int k1 = 2 * k + offset[j];
                swapPairs (a, j1, k1);
                swapPairs (a, j1 + m2, k1 + m2);
            }
        }
    }
}

/// nw twiddle floats: the pairs (cos, sin) of the first quarter turn in steps of 2 pi / N, kept in
/// the bit-reversed order in which the passes read them.
void buildTwiddles (int nw, int* workArea, float* w) noexcept
{
    workArea[0] = nw;
    workArea[1] = 1;

    if (nw <= 2)
        return;

    const int half = nw / 2;
    const float delta = quarterPi / static_cast<float> (half);
    w[0] = 1.0f;
    w[1] = 0.0f;
    w[half] = std::cos (delta * static_cast<float> (half));
    w[half + 1] = w[half];

    for (int j = 2; j < half; j += 2)
    {
        const float x = std::cos (delta * static_cast<float> (j));
        const float y = std::sin (delta * static_cast<float> (j));
        w[j] = x;
        w[j + 1] = y;
        w[nw - j] = y;
        w[nw - j + 1] = x;
    }

    if (half > 2)
        bitReverse (nw, workArea + 2, w);
}

/// nc split-step values: half cosines and half sines of the first quarter turn.
void buildSplitTable (int nc, int* workArea, float* c) noexcept
{
    workArea[1] = nc;

    if (nc <= 1)
        return;

    const int half = nc / 2;
    const float delta = quarterPi / static_cast<float> (half);
    c[0] = std::cos (delta * static_cast<float> (half));
    c[half] = 0.5f * c[0];

    for (int j = 1; j < half; ++j)
    {
        c[j] = 0.5f * std::cos (delta * static_cast<float> (j));
        c[nc - j] = 0.5f * std::sin (delta * static_cast<float> (j));
    }
}

void buildTablesIfNeeded (int n, int* workArea, float* table) noexcept
{
    if (n > 4 * workArea[0])
        buildTwiddles (n / 4, workArea, table);

    if (n > 4 * workArea[1])
        buildSplitTable (n / 4, workArea, table + workArea[0]);
}

/// One radix-4 pass of stride l over the n floats: groups of 4l floats, each with its own
/// twiddles W1 and W2 read from the bit-reversed table, and W3 derived from them.
void radix4Pass (int n, int l, float* a, const float* w) noexcept
{
    const int groupLength = 4 * l;

    for (int group = 0, start = 0; start < n; ++group, start += groupLength)
    {
        const int k1 = 2 * (group / 2);
        const int k2 = 2 * k1;
        const bool firstGroup = group == 0;
        const Complex w1 = group % 2 == 0 ? Complex { w[k2], w[k2 + 1] } : Complex { w[k2 + 2], w[k2 + 3] };
        const Complex w2 = group % 2 == 0 ? Complex { w[k1], w[k1 + 1] } : Complex { -w[k1 + 1], w[k1] };
        const Complex w3 { w1.re - 2.0f * w2.im * w1.im, 2.0f * w2.im * w1.re - w1.im };

        for (int j = start; j < start + l; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            const Complex a0 = load (a, j);
            const Complex a1 = load (a, j1);
            const Complex a2 = load (a, j2);
            const Complex a3 = load (a, j3);
            const Complex x0 = a0 + a1;
            const Complex x1 = a0 - a1;
            const Complex x2 = a2 + a3;
            const Complex x3 = a2 - a3;

            store (a, j, x0 + x2);

            // The first group's twiddles are all 1; skipping the products keeps infinities intact.
            if (firstGroup)
            {
                store (a, j2, x0 - x2);
                store (a, j1, plusITimes (x1, x3));
                store (a, j3, minusITimes (x1, x3));
            }
            else
            {
                store (a, j2, w2 * (x0 - x2));
                store (a, j1, w1 * plusITimes (x1, x3));
                store (a, j3, w3 * minusITimes (x1, x3));
            }
        }
    }
}

/// The last pass (one group, no twiddles). The inverse conjugates what it reads from the first two
/// quarters and what it writes, which turns the forward kernel into the inverse one.
void lastPass (int n, int l, float* a, bool inverse) noexcept
{
    if (4 * l == n)
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const int j2 = j1 + l;
            const int j3 = j2 + l;
            const Complex a0 = load (a, j);
            const Complex a1 = load (a, j1);
            const Complex x2 = load (a, j2) + load (a, j3);
            const Complex x3 = load (a, j2) - load (a, j3);

            if (! inverse)
            {
                const Complex x0 = a0 + a1;
                const Complex x1 = a0 - a1;
                store (a, j, x0 + x2);
                store (a, j2, x0 - x2);
                store (a, j1, plusITimes (x1, x3));
                store (a, j3, minusITimes (x1, x3));
            }
            else
            {
                const Complex x0 { a0.re + a1.re, -a0.im - a1.im };
                const Complex x1 { a0.re - a1.re, -a0.im + a1.im };
                store (a, j, { x0.re + x2.re, x0.im - x2.im });
                store (a, j2, { x0.re - x2.re, x0.im + x2.im });
                store (a, j1, { x1.re - x3.im, x1.im - x3.re });
                store (a, j3, { x1.re + x3.im, x1.im + x3.re });
            }
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const Complex a0 = load (a, j);
            const Complex a1 = load (a, j1);

            if (! inverse)
            {
                store (a, j, a0 + a1);
                store (a, j1, a0 - a1);
            }
            else
            {
                store (a, j, { a0.re + a1.re, -a0.im - a1.im });
                store (a, j1, { a0.re - a1.re, a1.im - a0.im });
            }
        }
    }
}

/// Complex FFT of the n/2 bit-reversed pairs of a, in place, kernel e^(+i ...) forward.
void complexFft (int n, float* a, const float* w, bool inverse) noexcept
{
    int l = 2;

    if (n > 8)
    {
        radix4Pass (n, 2, a, w);
        l = 8;

        while (4 * l < n)
        {
            radix4Pass (n, l, a, w);
            l *= 4;
        }
    }

    lastPass (n, l, a, inverse);
}

/// Separates the spectra of the even and odd samples (forward) or merges them (inverse); the
/// forward stores make the imaginary parts come out with the sign of e^(-2 pi i k m / n).
void splitStep (int n, float* a, int nc, const float* c, bool inverse) noexcept
{
    const int m = n / 2;
    const int ks = 2 * nc / m;
    int kk = 0;

    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const float wr = 0.5f - c[nc - kk];
        const float wi = c[kk];
        const float xr = a[j] - a[k];
        const float xi = a[j + 1] + a[k + 1];
        const float yr = wr * xr - wi * xi;
        const float yi = wr * xi + wi * xr;
        a[j] -= yr;
        a[k] += yr;

        if (! inverse)
        {
            a[j + 1] = yi - a[j + 1];
            a[k + 1] = yi - a[k + 1];
        }
        else
        {
            a[j + 1] = a[j + 1] - yi;
            a[k + 1] = a[k + 1] - yi;
        }
    }
}
} // namespace

void portableRealFft (int n, int direction, float* a, int* workArea, float* table) noexcept
{
    const int middleImag = n / 2 + 1;

    if (direction >= 0)
    {
        buildTablesIfNeeded (n, workArea, table);
        const int nw = workArea[0];

        if (n > 4)
        {
            bitReverse (n, workArea + 2, a);
            complexFft (n, a, table, false);
            splitStep (n, a, workArea[1], table + nw, false);
        }
        else
        {
            complexFft (n, a, table, false);
        }

        const float difference = a[0] - a[1];
        a[0] += a[1];
        a[1] = difference;
        a[middleImag] = -a[middleImag];
    }
    else
    {
        a[middleImag] = -a[middleImag];
        buildTablesIfNeeded (n, workArea, table);
        const int nw = workArea[0];

        a[1] = 0.5f * (a[0] - a[1]);
        a[0] -= a[1];

        if (n > 4)
        {
            a[1] = -a[1];
            splitStep (n, a, workArea[1], table + nw, true);
            a[middleImag] = -a[middleImag];
            bitReverse (n, workArea + 2, a);
            complexFft (n, a, table, true);
        }
        else
        {
            complexFft (n, a, table, false);
        }
    }
}

int portableRealFftWorkAreaSize (int n) noexcept
{
    return static_cast<int> (std::sqrt (static_cast<float> (n) * 0.5f)) + 2;
}

int portableRealFftTableSize (int n) noexcept
{
    return static_cast<int> (5LL * n / 4) + 1;
}

#pragma once

/// The DSP library's plain float array record: a count, the first float and whether the record
/// owns the floats.
///
/// Ownership: an owning array gets its floats from the vector library's `allocate` slot and gives
/// them back through `freeMemory`, at `release` or destruction. A non-owning array describes
/// memory of its caller and never frees it. Not copyable, so exactly one record frees a block.
/// Threads: one thread at a time. Real-time: only `allocate` and `release` of an owning array
/// touch memory; reading and writing the floats is the caller's plain access.
struct FloatArray
{
    FloatArray() noexcept = default;
    ~FloatArray();

    FloatArray (const FloatArray&) = delete;
    FloatArray& operator= (const FloatArray&) = delete;

    /// Releases the old floats, then for count >= 1 takes count new floats, all 0, and owns them;
    /// for count < 1 the array stays empty. Throws std::bad_alloc, leaving the array empty.
    void allocate (int newCount);

    /// Frees the floats when the array owns them; afterwards count is 0, data null, owns false.
    void release() noexcept;

    int count = 0;
    float* data = nullptr;
    bool owns = false;
};

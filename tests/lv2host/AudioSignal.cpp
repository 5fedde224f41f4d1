/*
 * Reads and writes WAVE files for the host's tests, holding audio as one float vector per channel
 * at a sample rate. readWavFile loads the whole file and walks its RIFF chunks for the format and
 * data chunks. It accepts only 16-, 24- and 32-bit integer PCM or 32-bit float, then splits the
 * interleaved frames into channels through decodeSample. writeWavFile always writes 32-bit float
 * with a fact chunk, building the whole file in a string before a single write. Unreadable,
 * malformed or unsupported input throws std::runtime_error prefixed with the file path.
 */
#include "AudioSignal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
// With this tag, the real format code sits in the extension's sub-format field, which readWavFile
// reads in its place.
constexpr std::uint16_t formatExtensible = 0xfffe;

[[noreturn]] void fail (const std::filesystem::path& file, const std::string& what)
{
    throw std::runtime_error (file.string() + ": " + what);
}

// The least significant byte comes first, so the loop starts from the last byte: 0x10 0x27 with
// two bytes gives 0x2710, that is 10000.
std::uint32_t readLittleEndian (const unsigned char* bytes, std::size_t numBytes)
{
    std::uint32_t value = 0;

    for (std::size_t i = numBytes; i-- > 0;)
        value = (value << 8) | bytes[i];

    return value;
}

// Writes the lowest byte first: 18 in four bytes becomes 0x12, 0, 0, 0.
void appendLittleEndian (std::string& out, std::uint32_t value, std::size_t numBytes)
{
    for (std::size_t i = 0; i < numBytes; ++i)
        out.push_back (static_cast<char> ((value >> (8 * i)) & 0xffu));
}

// Precondition: bytes holds a whole sample, bitsPerSample / 8 bytes for PCM or 4 for float.
float decodeSample (const unsigned char* bytes, std::uint16_t format, std::uint16_t bitsPerSample)
{
    if (format == formatFloat)
    {
        const auto bits = readLittleEndian (bytes, 4);
        float value = 0.0f;
        // memcpy moves the bit pattern into a float without breaking aliasing rules.
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    const auto numBits = static_cast<unsigned> (bitsPerSample);
    const auto raw = readLittleEndian (bytes, numBits / 8);
    // Two's complement scaled by the sign bit's weight. For 16 bits the sign bit is 32768, so raw
    // 0xFFFF gives 65535 - 65536 = -1, that is -1/32768; 0x8000 gives exactly -1.0; and 0x7FFF
    // gives just under 1.
    const auto signBit = std::uint32_t { 1 } << (numBits - 1);
    const auto magnitude = static_cast<double> (signBit);
    const auto value = (raw & signBit) != 0 ? static_cast<double> (raw) - 2.0 * magnitude
                                            : static_cast<double> (raw);
    return static_cast<float> (value / magnitude);
}

} // namespace

AudioSignal readWavFile (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);

    if (! stream)
        fail (file, "cannot open the file");

    const std::string bytes { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    const auto* data = reinterpret_cast<const unsigned char*> (bytes.data());

    // The RIFF header is 12 bytes: "RIFF", an overall size that is ignored, and "WAVE".
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        fail (file, "not a RIFF WAVE file");

    std::uint16_t format = 0, numChannels = 0, bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    const unsigned char* sampleData = nullptr;
    std::size_t sampleDataSize = 0;

    // Each chunk begins with an 8-byte header holding its id and size. Chunks of other kinds are
    // skipped, and a repeated format or data chunk overwrites the earlier one, so the last of each
    // wins.
    for (std::size_t position = 12; position + 8 <= bytes.size();)
    {
        const auto chunkSize = static_cast<std::size_t> (readLittleEndian (data + position + 4, 4));
        const auto* chunk = data + position + 8;
        const auto available = bytes.size() - position - 8;

        if (bytes.compare (position, 4, "fmt ") == 0)
        {
            // The chunk must hold at least the 16 base bytes and fit in the file. The fields are
            // read at fixed offsets: format 0, channels 2, rate 4, bits 14.
            if (chunkSize < 16 || chunkSize > available)
                fail (file, "malformed format chunk");

            format = static_cast<std::uint16_t> (readLittleEndian (chunk, 2));
            numChannels = static_cast<std::uint16_t> (readLittleEndian (chunk + 2, 2));
            sampleRate = readLittleEndian (chunk + 4, 4);
            bitsPerSample = static_cast<std::uint16_t> (readLittleEndian (chunk + 14, 2));

            if (format == formatExtensible)
            {
                if (chunkSize < 26)
                    fail (file, "malformed extensible format chunk");

                // The sub-format begins at offset 24, and its first two bytes carry the format
                // code.
                format = static_cast<std::uint16_t> (readLittleEndian (chunk + 24, 2));
            }
        }
        else if (bytes.compare (position, 4, "data") == 0)
        {
            sampleData = chunk;
            // The data size is clipped to the bytes present instead of being rejected.
            sampleDataSize = std::min (chunkSize, available); // writers that stream may leave the size open
        }

        // Chunks are padded to an even length: a 5-byte chunk advances the position by 8 + 5 + 1 =
        // 14.
        position += 8 + chunkSize + (chunkSize & 1u);
    }

    const auto supported = (format == formatFloat && bitsPerSample == 32)
                           || (format == formatPcm && (bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32));

    if (! supported)
        fail (file, "unsupported sample format " + std::to_string (format) + " with "
                        + std::to_string (bitsPerSample) + " bits (convert it to 32-bit float first)");

    if (numChannels == 0 || sampleRate == 0)
        fail (file, "no channels or no sample rate");

    if (sampleData == nullptr)
        fail (file, "no data chunk");

    // Example: 24-bit stereo uses 3 bytes per sample and 6 per frame, so 605 data bytes give 100
    // frames; the 5 bytes left over, less than a frame, are dropped.
    const auto bytesPerSample = static_cast<std::size_t> (bitsPerSample / 8);
    const auto bytesPerFrame = bytesPerSample * numChannels;
    const auto numFrames = sampleDataSize / bytesPerFrame;

    AudioSignal signal;
    signal.sampleRate = sampleRate;
    signal.channels.assign (numChannels, std::vector<float> (numFrames));

    // Samples are interleaved: all channels of one frame sit next to each other before the next
    // frame starts.
    for (std::size_t frame = 0; frame < numFrames; ++frame)
        for (std::size_t channel = 0; channel < numChannels; ++channel)
            signal.channels[channel][frame] = decodeSample (sampleData + frame * bytesPerFrame + channel * bytesPerSample,
                                                            format, bitsPerSample);

    return signal;
}

void writeWavFile (const std::filesystem::path& file, const AudioSignal& signal)
{
    // Written as a negated comparison so that a NaN sample rate is rejected as well.
    if (signal.channels.empty() || ! (signal.sampleRate > 0.0))
        fail (file, "nothing to write: no channels or no sample rate");

    const auto numChannels = signal.channels.size();
    const auto numFrames = signal.numFrames();

    // Every channel must match the first one's length, because frames are interleaved below.
    for (const auto& channel : signal.channels)
        if (channel.size() != numFrames)
            fail (file, "channels of different lengths");

    const auto dataSize = numFrames * numChannels * sizeof (float);

    // The 64 bytes of headroom cover the header fields that are added to dataSize in the RIFF
    // size.
    if (dataSize > std::numeric_limits<std::uint32_t>::max() - 64)
        fail (file, "too long for a WAVE file");

    // Rounds to the nearest whole rate: 47999.5 becomes 48000.
    const auto rate = static_cast<std::uint32_t> (signal.sampleRate + 0.5);
    // Stereo float gives 8 bytes per frame, so at 48000 Hz the byte rate is 384000.
    const auto blockAlign = static_cast<std::uint32_t> (numChannels * sizeof (float));

    std::string out;
    out.reserve (dataSize + 64);
    out += "RIFF";
    // The RIFF size counts everything after its own field: "WAVE" (4), the fmt header and body (8
    // + 18), the fact header and body (8 + 4), the data header (8), and the samples. That is 50 +
    // dataSize.
    appendLittleEndian (out, static_cast<std::uint32_t> (4 + 8 + 18 + 8 + 4 + 8 + dataSize), 4);
    out += "WAVEfmt ";
    // 18 bytes: the 16-byte base format plus the 2-byte extension size written below.
    appendLittleEndian (out, 18, 4);
    appendLittleEndian (out, formatFloat, 2);
    appendLittleEndian (out, static_cast<std::uint32_t> (numChannels), 2);
    appendLittleEndian (out, rate, 4);
    appendLittleEndian (out, rate * blockAlign, 4);
    appendLittleEndian (out, blockAlign, 2);
    appendLittleEndian (out, 32, 2);
    appendLittleEndian (out, 0, 2); // no format extension; float formats still carry its size
    // The fact chunk records the frame count.
    out += "fact";
    appendLittleEndian (out, 4, 4);
    appendLittleEndian (out, static_cast<std::uint32_t> (numFrames), 4);
    out += "data";
    appendLittleEndian (out, static_cast<std::uint32_t> (dataSize), 4);

    for (std::size_t frame = 0; frame < numFrames; ++frame)
    {
        for (const auto& channel : signal.channels)
        {
            std::uint32_t bits = 0;
            // Copies the float's bits and writes them lowest byte first, so the file's byte order
            // does not depend on the host.
            std::memcpy (&bits, &channel[frame], sizeof (bits));
            appendLittleEndian (out, bits, 4);
        }
    }

    // Truncating replaces any existing file.
    std::ofstream stream (file, std::ios::binary | std::ios::trunc);
    stream.write (out.data(), static_cast<std::streamsize> (out.size()));

    // The stream state covers both the open and the write, so either failing throws after the
    // write is attempted.
    if (! stream)
        fail (file, "cannot write the file");
}

#include "BoundedValueTreeReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace
{

// Type markers of the framework's value stream (juce_Variant.cpp).
enum VarMarker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8
};

// Fewest bytes that one encoded item can take, so that a count is never believed beyond what
// the bytes left could hold: a property is a name (one character and its terminator) and a
// value (at least its size byte); a tree is a type (two bytes) and two counts; an array
// element is at least its size byte.
constexpr std::size_t minPropertyBytes = 3;
constexpr std::size_t minTreeBytes = 4;
constexpr std::size_t minArrayElementBytes = 1;

/// Reads the stream's primitive encodings from a bounded range of bytes. Every read checks
/// the bytes left first and fails instead of reading past the end.
class Cursor
{
public:
    Cursor (const std::uint8_t* start, std::size_t size) noexcept : data (start), end (start + size) {}

    [[nodiscard]] std::size_t remaining() const noexcept { return static_cast<std::size_t> (end - data); }

    /// A sub-range of the next `size` bytes, skipped in this cursor.
    [[nodiscard]] std::optional<Cursor> take (std::size_t size) noexcept
    {
        if (size > remaining())
            return std::nullopt;

        Cursor part (data, size);
        data += size;
        return part;
    }

    [[nodiscard]] bool readByte (std::uint8_t& value) noexcept
    {
        if (remaining() < 1)
            return false;

        value = *data++;
        return true;
    }

    /// The framework's compressed int: a size byte (count of little-endian bytes that follow,
    /// at most 4, high bit for negative) and the bytes.
    [[nodiscard]] bool readCompressedInt (int& value) noexcept
    {
        std::uint8_t sizeByte = 0;

        if (! readByte (sizeByte))
            return false;

        const auto numBytes = static_cast<std::size_t> (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > remaining())
            return false;

        std::uint32_t magnitude = 0;

        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (data[i]) << (8 * i);

        data += numBytes;

        // A magnitude above INT_MAX is no count or size that the framework writes.
        if (magnitude > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
            return false;

        const auto signedMagnitude = static_cast<int> (magnitude);
        value = (sizeByte & 0x80) != 0 ? -signedMagnitude : signedMagnitude;
        return true;
    }

    /// A count of items that each take at least `minItemBytes`: not negative and not more than
    /// the bytes left could hold.
    [[nodiscard]] bool readCount (int& count, std::size_t minItemBytes) noexcept
    {
        return readCompressedInt (count) && count >= 0 && static_cast<std::size_t> (count) <= remaining() / minItemBytes;
    }

    /// A zero-terminated UTF-8 text; the terminator must lie inside the range.
    [[nodiscard]] bool readTerminatedText (const char*& text, std::size_t& length) noexcept
    {
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (data, 0, remaining()));

        if (terminator == nullptr)
            return false;

        text = reinterpret_cast<const char*> (data);
        length = static_cast<std::size_t> (terminator - data);
        data = terminator + 1;
        return isValidUtf8 (text, length);
    }

    /// The rest of the range as a text that ends at its first zero byte, if any.
    [[nodiscard]] bool readRestAsText (const char*& text, std::size_t& length) noexcept
    {
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (data, 0, remaining()));
        text = reinterpret_cast<const char*> (data);
        length = static_cast<std::size_t> ((terminator != nullptr ? terminator : end) - data);
        data = end;
        return isValidUtf8 (text, length);
    }

    template <typename Integer>
    [[nodiscard]] bool readLittleEndian (Integer& value) noexcept
    {
        if (remaining() < sizeof (Integer))
            return false;

        std::uint64_t bits = 0;

        for (std::size_t i = 0; i < sizeof (Integer); ++i)
            bits |= static_cast<std::uint64_t> (data[i]) << (8 * i);

        data += sizeof (Integer);
        value = static_cast<Integer> (bits);
        return true;
    }

    [[nodiscard]] const std::uint8_t* position() const noexcept { return data; }

private:
    static bool isValidUtf8 (const char* text, std::size_t length) noexcept
    {
        return length <= static_cast<std::size_t> (std::numeric_limits<int>::max())
               && juce::CharPointer_UTF8::isValidString (text, static_cast<int> (length));
    }

    const std::uint8_t* data;
    const std::uint8_t* end;
};

/// Recursive descent over the stream. Run twice: first with `build` false, which only checks
/// the bytes and allocates nothing, then, once they are known to be good, with `build` true.
template <bool build>
class Parser
{
public:
    explicit Parser (Cursor input) noexcept : cursor (input) {}

    [[nodiscard]] bool parseTree (int depth, juce::ValueTree& tree)
    {
        if (depth > BoundedValueTreeReader::maxDepth || ! countItem())
            return false;

        const char* type = nullptr;
        std::size_t typeLength = 0;

        if (! cursor.readTerminatedText (type, typeLength) || typeLength == 0)
            return false;

        if constexpr (build)
            tree = juce::ValueTree (juce::Identifier (juce::String::fromUTF8 (type, static_cast<int> (typeLength))));

        int numProperties = 0;

        if (! cursor.readCount (numProperties, minPropertyBytes) || numProperties > BoundedValueTreeReader::maxPropertiesPerTree)
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! parseProperty (depth, tree))
                return false;

        int numChildren = 0;

        if (! cursor.readCount (numChildren, minTreeBytes))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;

            if (! parseTree (depth + 1, child))
                return false;

            if constexpr (build)
                tree.appendChild (child, nullptr);
        }

        return true;
    }

    [[nodiscard]] const std::uint8_t* position() const noexcept { return cursor.position(); }

private:
    explicit Parser (Cursor input, int itemsSoFar) noexcept : cursor (input), items (itemsSoFar) {}

    bool countItem() noexcept { return ++items <= BoundedValueTreeReader::maxItems; }

    bool parseProperty (int depth, juce::ValueTree& tree)
    {
        if (! countItem())
            return false;

        const char* name = nullptr;
        std::size_t nameLength = 0;

        if (! cursor.readTerminatedText (name, nameLength) || nameLength == 0)
            return false;

        std::optional<juce::var> value;

        if (! parseVar (depth + 1, value))
            return false;

        if constexpr (build)
            if (value.has_value())
                tree.setProperty (juce::Identifier (juce::String::fromUTF8 (name, static_cast<int> (nameLength))), *value, nullptr);

        return true;
    }

    /// One value. `value` stays empty for a value that is dropped (a non-finite double) and
    /// always while only checking.
    bool parseVar (int depth, std::optional<juce::var>& value)
    {
        int numBytes = 0;

        if (! cursor.readCompressedInt (numBytes) || numBytes < 0)
            return false;

        if (numBytes == 0)
        {
            if constexpr (build)
                value = juce::var();

            return true;
        }

        auto payload = cursor.take (static_cast<std::size_t> (numBytes));
        std::uint8_t marker = 0;

        if (! payload.has_value() || ! payload->readByte (marker))
            return false;

        switch (marker)
        {
            case intMarker:
            {
                std::int32_t number = 0;

                if (payload->remaining() != sizeof (number) || ! payload->readLittleEndian (number))
                    return false;

                if constexpr (build)
                    value = juce::var (number);

                return true;
            }

            case int64Marker:
            {
                std::int64_t number = 0;

                if (payload->remaining() != sizeof (number) || ! payload->readLittleEndian (number))
                    return false;

                if constexpr (build)
                    value = juce::var (static_cast<juce::int64> (number));

                return true;
            }

            case boolTrueMarker:
            case boolFalseMarker:
                if (payload->remaining() != 0)
                    return false;

                if constexpr (build)
                    value = juce::var (marker == boolTrueMarker);

                return true;

            case doubleMarker:
            {
                std::uint64_t bits = 0;

                if (payload->remaining() != sizeof (bits) || ! payload->readLittleEndian (bits))
                    return false;

                double number = 0.0;
                std::memcpy (&number, &bits, sizeof (number));

                if constexpr (build)
                    if (std::isfinite (number))
                        value = juce::var (number);

                return true;
            }

            case stringMarker:
            {
                const char* text = nullptr;
                std::size_t length = 0;

                if (! payload->readRestAsText (text, length))
                    return false;

                if constexpr (build)
                    value = juce::var (juce::String::fromUTF8 (text, static_cast<int> (length)));

                return true;
            }

            case binaryMarker:
            {
                if constexpr (build)
                    value = juce::var (juce::MemoryBlock (payload->position(), payload->remaining()));

                return true;
            }

            case arrayMarker:
                return parseArray (depth, *payload, value);

            default:
                // Unknown kinds, and "undefined", read as void as the framework reads them.
                if constexpr (build)
                    value = juce::var();

                return true;
        }
    }

    bool parseArray (int depth, Cursor payload, std::optional<juce::var>& value)
    {
        if (depth > BoundedValueTreeReader::maxDepth)
            return false;

        Parser elements (payload, items);
        int numElements = 0;

        if (! elements.cursor.readCount (numElements, minArrayElementBytes))
            return false;

        juce::Array<juce::var> array;

        for (int i = 0; i < numElements; ++i)
        {
            std::optional<juce::var> element;

            if (! elements.countItem() || ! elements.parseVar (depth + 1, element))
                return false;

            if constexpr (build)
                if (element.has_value())
                    array.add (*element);
        }

        items = elements.items;

        // The size in front of an array covers exactly its elements.
        if (elements.cursor.remaining() != 0)
            return false;

        if constexpr (build)
            value = juce::var (std::move (array));

        return true;
    }

    Cursor cursor;
    int items = 0;
};

} // namespace

juce::ValueTree BoundedValueTreeReader::read (const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxInputBytes)
        return {};

    const Cursor input (static_cast<const std::uint8_t*> (data), numBytes);

    {
        Parser<false> check (input);
        juce::ValueTree unused;

        if (! check.parseTree (1, unused))
            return {};
    }

    Parser<true> builder (input);
    juce::ValueTree tree;

    if (! builder.parseTree (1, tree))
        return {};

    return tree;
}

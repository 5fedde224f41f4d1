#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

/// Reads the framework's binary value-tree stream (what `juce::ValueTree::writeToStream`
/// writes) from bytes that nobody vouches for, such as a state that a host hands back.
///
/// The framework's own reader trusts the counts in its input: a few bytes that claim two
/// billion properties keep it busy for minutes, a claimed child count makes it reserve memory
/// for that many, and deep nesting overflows the stack. This reader never believes a count
/// beyond what the bytes left can hold, limits the nesting depth, the input size and the
/// number of items, and takes a stream whole or not at all: bytes that are not one complete,
/// well-formed tree give an invalid tree, never a part of one. Bytes after a complete tree are
/// ignored, as the framework ignores them.
///
/// What it reads differently from the framework, on purpose:
/// - A double that is NaN or infinite is dropped: the property (or array element) is left out.
/// - Fixed-size values must have their exact size, strings must be valid UTF-8, names and
///   types must not be empty, counts must not be negative: anything else is malformed.
/// - A value of a kind this reader does not know is read as void, like the framework does,
///   but only when its declared size lies inside the input.
///
/// Threads: any; it touches no shared state except the framework's pool of identifier names,
/// which it only adds to once the whole input has been checked.
/// Real-time: no; it allocates the tree.
struct BoundedValueTreeReader
{
    /// Larger inputs are refused unread. A full state of this plug-in is under 2 KB.
    static constexpr std::size_t maxInputBytes = 1 << 20;

    /// Deepest nesting of trees and arrays (the root counts as 1). The plug-in's state is 2 deep.
    static constexpr int maxDepth = 32;

    /// Most trees, properties and array elements in one input, all together. Keeps the work of
    /// building a tree (and of naming its identifiers) small whatever the input holds.
    static constexpr int maxItems = 4096;

    /// Most properties on one tree: the framework's property set is searched linearly on
    /// every insertion.
    static constexpr int maxPropertiesPerTree = 256;

    /// The tree that `data` holds, or an invalid tree when the bytes are not one well-formed tree
    /// within the limits above. `data` may be null when `numBytes` is 0.
    [[nodiscard]] static juce::ValueTree read (const void* data, std::size_t numBytes);
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <span>

/// The built-in "Default" setting and the thirteen factory presets that ship inside the plug-in
/// as XML documents.

/// One entry of the preset selector: the text it shows and what choosing it does.
struct FactoryPreset
{
    juce::String name;

    /// [message thread] Applies the entry to the processor's parameter state. Reports nothing;
    /// an entry whose document cannot be read changes nothing. It does not record its own
    /// index: storing "presetIndexProperty" and clearing "presetModificationProperty" after it
    /// returns is the caller's task.
    std::function<void (juce::AudioProcessorValueTreeState&)> apply;
};

/// The fourteen entries in selector order: "Default" first, then one per embedded document,
/// named after its file name without the extension, in the order of `resourceFileNames`.
/// Built at static initialisation and never changed.
///
/// "Default" puts every parameter back to its default (each inside a change gesture of its own,
/// notifying the host) with the band link held off meanwhile, so that neither band shift drags
/// the other; it then gives the link back its previous state and touches nothing else of the
/// state tree. Pre: the parameter state belongs to a `Processor` (with any other processor
/// only the parameters are reset).
///
/// An embedded preset replaces the state tree by its document (through `loadProcessorState`):
/// every parameter takes the document's value, the root properties become the document's
/// (so the state properties, the band link among them, read their defaults again; only the
/// running instance's "sampleRateTooLow" stays), the
/// document's "PARAM" children that name no parameter stay in the tree, and the running
/// "EDITOR" child is kept.
extern const std::array<FactoryPreset, 14> factoryPresets;

/// The embedded documents' resource names ("Bass_Subbasement_xml", ...) and, at the same
/// positions, their file names ("Bass Subbasement.xml", ...). Static, never changed.
extern const std::span<const char* const, 13> namedResourceList;
extern const std::span<const char* const, 13> resourceFileNames;

/// Finds an embedded document by its resource name (zero-terminated UTF-8, may be null).
/// Returns its bytes and stores their count in `dataSizeInBytes`; the bytes are followed by a
/// zero byte that the count leaves out. Names are matched by their 32-bit hash (from 0,
/// hash = 31 * hash + each byte taken as a signed 8-bit value, wrapping), distinct for the
/// thirteen names; no other hash matches. A file name, an empty name or null gives nullptr and
/// a size of 0.
/// Threads: any. Real-time: no allocation, no lock.
[[nodiscard]] const char* getNamedResource (const char* resourceNameUtf8, int& dataSizeInBytes) noexcept;

#pragma once

#include "Processor.h"

#include <juce_core/juce_core.h>

/// The state another instance saves into its host's project: a parameter and the band link
/// changed, and its window's height `windowHeight`. What a host restores when it loads a project.
inline juce::MemoryBlock anotherProjectState (int windowHeight)
{
    Processor other;
    other.dryWet->setValueNotifyingHost (0.25f);
    other.isBandLinkEnabled.set (false);
    other.parameters.state.getOrCreateChildWithName (StateIds::editor, nullptr).setProperty (StateIds::lastHeight, windowHeight, nullptr);

    juce::MemoryBlock saved;
    other.getStateInformation (saved);
    return saved;
}

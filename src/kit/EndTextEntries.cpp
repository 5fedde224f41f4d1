#include "EndTextEntries.h"

#include <vector>

void endTextEntriesAsOnFocusLoss (juce::Component& root)
{
    // Collected first: applying a typed value runs the owner's callbacks, which may rebuild a
    // label (a knob does on a change of colour) or change the children being walked.
    std::vector<juce::Component::SafePointer<juce::Label>> editing;

    const auto collect = [&editing] (juce::Component& component, auto& collectChildren) -> void {
        if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && label->isBeingEdited())
            editing.emplace_back (label);

        for (auto* child : component.getChildren())
            collectChildren (*child, collectChildren);
    };

    collect (root, collect);

    for (auto& label : editing)
        if (label != nullptr)
            label->hideEditor (label->doesLossOfFocusDiscardChanges());
}

#include "EndTextEntries.h"

#include <vector>

namespace
{

void collectLabelsBeingEdited (juce::Component& component, std::vector<juce::Component::SafePointer<juce::Label>>& labels)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && label->isBeingEdited())
        labels.emplace_back (label);

    for (auto* child : component.getChildren())
        collectLabelsBeingEdited (*child, labels);
}

} // namespace

void endTextEntriesAsOnFocusLoss (juce::Component& root)
{
    // Collected first: applying a typed value runs the owner's callbacks, which may rebuild a
    // label (a knob does on a change of colour) or change the children being walked.
    std::vector<juce::Component::SafePointer<juce::Label>> editing;
    collectLabelsBeingEdited (root, editing);

    for (auto& label : editing)
        if (label != nullptr)
            label->hideEditor (label->doesLossOfFocusDiscardChanges());
}

/*
 * Builds the in-memory model tree and seeds both properties from the global settings. Only then
 * does it attach a listener to each property's `juce::Value`, which copies every later change back
 * into the matching setting.
 */
#include "Model.h"

Model::Model (juce::UndoManager* undoManagerToUse)
    : halvex::ModelObject (juce::ValueTree ("MODEL"), undoManagerToUse),
      tooltipWindow (*this, "tooltipWindow", false),
      customDefaultEditorHeight (*this, "customDefaultEditorHeight", std::nullopt),
      tooltipWindowListener ([this] (juce::Value& changed) { settings.showTooltips = changed.getValue(); }),
      customDefaultEditorHeightListener ([this] (juce::Value& changed) { settings.defaultHeight = changed.getValue(); })
{
    // The listeners start after each first value is copied in, so the copy writes nothing back.
    tooltipWindow.set (static_cast<bool> (settings.showTooltips.getValue()), nullptr);
    tooltipWindowListener.addValue (tooltipWindow.getPropertyAsValue(), false);

    const auto height = settings.defaultHeight.getValue();
    // A void setting means no height was chosen, so the property starts empty; any other value is
    // cast to int, so a stored 480 starts it at 480.
    customDefaultEditorHeight.set (height.isVoid() ? std::nullopt : std::optional<int> (static_cast<int> (height)), nullptr);
    customDefaultEditorHeightListener.addValue (customDefaultEditorHeight.getPropertyAsValue(), false);
}

Model::~Model() = default;

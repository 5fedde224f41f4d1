#pragma once

#include "CallbackValueListener.h"
#include "ModelObject.h"
#include "ModelProperty.h"
#include "Settings.h"

#include <optional>

/// The user-interface preferences of one plug-in instance, in a value tree of type "MODEL"
/// that lives only in memory (it is not part of the saved state).
///
/// The model owns the global `Settings`: the two properties take their first values from the
/// settings file when the model is built; from then on every change of either property is
/// copied into the settings (on the message thread), which write it to the file. Nothing
/// copies a later change of the file back into the model.
/// Threads: construct and destroy with the processor; use on the message thread only.
class Model : public halvex::ModelObject
{
public:
    explicit Model (juce::UndoManager* undoManagerToUse);
    ~Model() override;

    /// "tooltipWindow": whether the editor shows tooltips. Default false (a disabled or
    /// unreadable-as-bool setting starts the model with tooltips off).
    halvex::ModelProperty<bool> tooltipWindow;

    /// "customDefaultEditorHeight": the height in pixels that an editor without a height of
    /// its own starts with; empty: none chosen.
    halvex::ModelProperty<std::optional<int>> customDefaultEditorHeight;

    Settings settings;

private:
    halvex::CallbackValueListener tooltipWindowListener;
    halvex::CallbackValueListener customDefaultEditorHeightListener;
};

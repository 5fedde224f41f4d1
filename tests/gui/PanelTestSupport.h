#pragma once

#include "editor/Editor.h"
#include "editor/PanelBase.h"

#include <OverlayPlacerContainer.h>

#include <juce_gui_basics/juce_gui_basics.h>

/// The panel the editor shows now (its current overlay's), or null.
inline PanelBase* shownPanel (const Editor& editor)
{
    if (auto* container = editor.getCurrentOverlay())
        return dynamic_cast<PanelBase*> (container->getOverlay());

    return nullptr;
}

/// The panel the editor shows now, as a `Panel`; null when none is shown or it is another kind.
template <typename Panel>
Panel* shownPanelOfType (const Editor& editor)
{
    return dynamic_cast<Panel*> (shownPanel (editor));
}

/// How many panels lie over `content` now, closing ones included.
inline int countPanelsOver (juce::Component& content)
{
    int panels = 0;

    for (auto* child : content.getChildren())
        if (auto* container = dynamic_cast<halvex::OverlayPlacer::Container*> (child))
            if (dynamic_cast<PanelBase*> (container->getOverlay()) != nullptr)
                ++panels;

    return panels;
}

#pragma once

#include "Icon.h"
#include "IconComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// The picture of the selected carrier in the carrier tile: a dark rounded panel with the
/// carrier's picture centred at its natural size. Active (the carrier is on and the plug-in is
/// not bypassed) it shows the active picture at full opacity; inactive, the inactive picture
/// with the whole display at 0.8 opacity. The picture lets the mouse through, so the display's
/// own tooltip shows over it.
/// Threads: the message thread.
class CarrierDisplayBase : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    /// Starts active.
    CarrierDisplayBase (Icon activeIcon, Icon inactiveIcon);
    ~CarrierDisplayBase() override;

    /// The look for the carrier's state.
    void setActive (bool isActive);

    /// The panel: the background colour with a one-pixel darker rim along the top and left
    /// edges and a faint one along the right and bottom edges.
    void paint (juce::Graphics& g) override;

    /// The picture over the whole display.
    void resized() override;

    [[nodiscard]] bool isShowingActivePicture() const noexcept { return showsActive; }

private:
    Icon activeIcon;
    Icon inactiveIcon;
    halvex::IconComponent iconComponent;
    bool showsActive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CarrierDisplayBase)
};

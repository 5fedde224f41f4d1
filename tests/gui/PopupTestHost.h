#pragma once

#include <Palette.h>
#include <PopupMenu.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

/// A stand-in for the editor content as the host of popup menus: a plain component that
/// derives from the host marker, wants the keyboard focus as the content does, paints the
/// interface's background and records the keys that reach it.
class PopupTestHost : public juce::Component,
                      public Voxim::PopupMenu::ParentComponent
{
public:
    explicit PopupTestHost (int width = 300, int height = 200)
    {
        setSize (width, height);
        setWantsKeyboardFocus (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::highBandAreaColour);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keysReceived.push_back (key);
        return true;
    }

    std::vector<juce::KeyPress> keysReceived;
};

/// The popup menu open over `host` (its one child that is a menu), or null.
inline Voxim::PopupMenu* findOpenMenu (const juce::Component& host)
{
    Voxim::PopupMenu* found = nullptr;

    for (auto* child : host.getChildren())
        if (auto* menu = dynamic_cast<Voxim::PopupMenu*> (child))
        {
            if (found != nullptr)
                ADD_FAILURE() << "more than one menu open";

            found = menu;
        }

    return found;
}

/// The menu's entry components, in item order.
inline std::vector<juce::Component*> entriesOf (const Voxim::PopupMenu& menu)
{
    return { menu.getChildren().begin(), menu.getChildren().end() };
}

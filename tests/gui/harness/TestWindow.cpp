#include "TestWindow.h"

#include "GuiTestEnvironment.h"
#include "MessageLoop.h"
#include "PrivateXServer.h"

#include <stdexcept>

class TestWindow::Holder : public juce::Component
{
public:
    explicit Holder (juce::Colour backgroundColour)
        : background (backgroundColour)
    {
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);
    }

private:
    juce::Colour background;
};

TestWindow::TestWindow (juce::Component& contentToShow, juce::Colour background, juce::Point<int> screenPosition)
    : holder (std::make_unique<Holder> (background)),
      content (contentToShow)
{
    // Wherever the last test left the pointer, it must not be inside the new window when it
    // appears: the window would start with a hover (a knob's value text fading in).
    warpMousePointer ({ PrivateXServer::screenWidth - 1, PrivateXServer::screenHeight - 1 });

    holder->setBounds (juce::Rectangle<int> (contentToShow.getWidth(), contentToShow.getHeight())
                           .withPosition (screenPosition));
    contentToShow.setTopLeftPosition (0, 0);
    holder->addAndMakeVisible (contentToShow);
    holder->addToDesktop (0);
    holder->setVisible (true);

    if (! runMessageLoopUntil ([this] { return holder->isShowing() && holder->getPeer() != nullptr; }))
        throw std::runtime_error ("the test window did not appear");

    // Let the X server map the window and report its first exposure.
    dispatchPendingMessages();
}

TestWindow::~TestWindow()
{
    holder->removeChildComponent (&content);
    holder->removeFromDesktop();
    dispatchPendingMessages();
}

juce::Component& TestWindow::getTopLevelComponent() noexcept
{
    return *holder;
}

juce::ComponentPeer& TestWindow::getPeer() const
{
    auto* peer = holder->getPeer();

    if (peer == nullptr)
        throw std::logic_error ("the test window has no peer");

    return *peer;
}

bool TestWindow::giveKeyboardFocusTo (juce::Component& component)
{
    holder->toFront (true);

    return runMessageLoopUntil ([&component] {
        if (! component.hasKeyboardFocus (false))
            component.grabKeyboardFocus();

        return component.hasKeyboardFocus (false);
    });
}

#include "MouseOverEaseAnimator.h"

#include <algorithm>
#include <utility>

namespace halvex
{

MouseOverEaseAnimator::MouseOverEaseAnimator (juce::Component& owner, std::function<void (float)> valueCallback,
                                              const Options& easeOptions)
    : EaseAnimator (owner, std::move (valueCallback), easeOptions)
{
    addComponent (owner);
}

MouseOverEaseAnimator::~MouseOverEaseAnimator()
{
    for (auto& watched : watchedComponents)
        if (auto* component = watched.get())
            component->removeMouseListener (this);
}

void MouseOverEaseAnimator::mouseEnter (const juce::MouseEvent&)
{
    handleEnter();
}

void MouseOverEaseAnimator::mouseExit (const juce::MouseEvent&)
{
    if (! keepEasedIn)
        leaveUnlessMouseIsOverAWatchedComponent();
}

void MouseOverEaseAnimator::addComponent (juce::Component& component)
{
    component.addMouseListener (this, true);
    watchedComponents.emplace_back (&component);
}

void MouseOverEaseAnimator::removeComponent (juce::Component& component)
{
    const auto entry = std::find_if (watchedComponents.begin(), watchedComponents.end(),
                                     [&component] (const auto& watched) { return watched.get() == &component; });

    if (entry == watchedComponents.end())
        return;

    watchedComponents.erase (entry);

    // JUCE keeps one registration however often a listener is added; it has to stay while
    // another entry still watches the component.
    const bool stillWatched = std::any_of (watchedComponents.begin(), watchedComponents.end(),
                                           [&component] (const auto& watched) { return watched.get() == &component; });

    if (! stillWatched)
        component.removeMouseListener (this);
}

void MouseOverEaseAnimator::setKeepEasedIn (bool shouldKeep)
{
    keepEasedIn = shouldKeep;

    if (! shouldKeep)
        leaveUnlessMouseIsOverAWatchedComponent();
}

void MouseOverEaseAnimator::leaveUnlessMouseIsOverAWatchedComponent()
{
    // The framework reports leaving a component even when the mouse went on into one of its
    // children or onto another watched component; those moves keep the value in.
    for (auto& watched : watchedComponents)
        if (auto* component = watched.get(); component != nullptr && component->isMouseOver (true))
            return;

    handleLeave();
}

} // namespace halvex

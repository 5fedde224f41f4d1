/*
 * Keeps a per-thread stack of live scopes, linked through `enclosing`: construction pushes,
 * destruction pops, and `isLoading` walks from the innermost scope outward.
 */
#include "StateLoadScope.h"

namespace
{

thread_local const StateLoadScope* innermostScope = nullptr;

} // namespace

StateLoadScope::StateLoadScope (const juce::AudioProcessorValueTreeState& parametersBeingLoaded) noexcept
    : parameters (&parametersBeingLoaded),
      enclosing (innermostScope)
{
    innermostScope = this;
}

StateLoadScope::~StateLoadScope()
{
    // Scopes must end in reverse order of creation on their thread, or restoring `enclosing` would
    // bring back a stale chain.
    jassert (innermostScope == this);
    innermostScope = enclosing;
}

bool StateLoadScope::isLoading (const juce::AudioProcessorValueTreeState& parametersToCheck) noexcept
{
    for (const auto* scope = innermostScope; scope != nullptr; scope = scope->enclosing)
        if (scope->parameters == &parametersToCheck)
            return true;

    return false;
}

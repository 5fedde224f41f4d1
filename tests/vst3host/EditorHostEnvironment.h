#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

/// What the VST3 editor tests' `main` (EditorHostMain.cpp) sets up before any test runs, in this
/// order: a temporary home folder; a private Xvfb server, which DISPLAY points at (the plug-in
/// inside the bundle opens its own connection to it); Xlib made thread-safe with an X error
/// handler that counts errors instead of ending the process (neither framework copy installs
/// one, and a server without a window manager answers window-manager requests with errors); the
/// host's framework, with its message manager on the test thread.

/// Deletes the temporary home folder, for a process that ends without running destructors.
void removeProcessHome();

/// X protocol errors reported so far in this process; a bare X server reports some for every
/// window, so compare counts, never expect zero.
[[nodiscard]] int countXErrors() noexcept;

/// What the X server shows in `screenArea`, as an opaque image: the host's window with the
/// plug-in's window embedded in it, OpenGL drawing included.
[[nodiscard]] juce::Image captureScreen (juce::Rectangle<int> screenArea);

/// The plug-in's window, created by `instance` and shown with its top-left corner at `topLeft` on
/// the screen as a window of its own; the message loop has run 1.5 s for it to draw. A window
/// shown later lies above the earlier ones (the bare server stacks them in that order). Null
/// when the plug-in has none.
[[nodiscard]] std::unique_ptr<juce::AudioProcessorEditor> showEditorOnScreen (juce::AudioPluginInstance& instance,
                                                                              juce::Point<int> topLeft = {});

/// Where `designPoint`, a point of the plug-in's window in its design size of 912 x 600 pixels,
/// is on the screen while `editor` shows that window, whatever its scale.
[[nodiscard]] juce::Point<int> onEditor (const juce::AudioProcessorEditor& editor, juce::Point<int> designPoint);

/// Moves the X server's pointer to `screenPoint` and clicks the left button there, as a mouse
/// would: the click reaches whichever window is on top at that point.
void clickOnScreen (juce::Point<int> screenPoint);

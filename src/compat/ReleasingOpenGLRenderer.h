#pragma once

#include <juce_opengl/juce_opengl.h>

/// The renderer to set on a `juce::OpenGLContext` in place of `renderer`: it passes every call
/// on to `renderer` and, once the context has been set up, lets go of it on JUCE's OpenGL
/// thread. JUCE makes the context current again for each frame it draws.
///
/// Why: JUCE 7.0.5's OpenGL thread, which draws every context of the process in turn, leaves a
/// context it has just created current on itself when that frame ends early, before drawing:
/// which it does whenever the message thread detaches a context meanwhile (a window opened or
/// closed, or one that detaches and attaches again as a host shows it). Detaching the new
/// context then makes it current on the message thread as well, and destroys it there. The
/// OpenGL thread still has the destroyed context as its current one, and its next
/// `glXMakeCurrent`, for another window's context, lets go of freed memory: a crash inside
/// Mesa's driver, which lets two threads bind one context up to version 23.1. GLX forbids that
/// second binding (BadAccess), so a driver that checks it answers with an X error instead,
/// which ends a host that has no X error handler. Released after set-up, the context is
/// current on no thread between frames, and the message thread alone binds it to close it.
///
/// Lifetime: `renderer` outlives this; this outlives the context it is set on.
/// Threads: the renderer calls come on JUCE's OpenGL thread, and `openGLContextClosing` also on
/// the message thread when a context is detached, as they do for `renderer` itself.
class ReleasingOpenGLRenderer final : public juce::OpenGLRenderer
{
public:
    explicit ReleasingOpenGLRenderer (juce::OpenGLRenderer& renderer) noexcept;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    juce::OpenGLRenderer& renderer;
};

#include "ReleasingOpenGLRenderer.h"

ReleasingOpenGLRenderer::ReleasingOpenGLRenderer (juce::OpenGLRenderer& rendererToWrap) noexcept
    : renderer (rendererToWrap)
{
}

void ReleasingOpenGLRenderer::newOpenGLContextCreated()
{
    renderer.newOpenGLContextCreated();

    // JUCE calls this last in setting up the context: nothing after it needs the context current.
    juce::OpenGLContext::deactivateCurrentContext();
}

void ReleasingOpenGLRenderer::renderOpenGL()
{
    renderer.renderOpenGL();
}

void ReleasingOpenGLRenderer::openGLContextClosing()
{
    renderer.openGLContextClosing();
}

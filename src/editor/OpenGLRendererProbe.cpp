#include "OpenGLRendererProbe.h"

std::atomic<OpenGLRendererProbe::Kind> OpenGLRendererProbe::knownKind { OpenGLRendererProbe::Kind::unknown };

OpenGLRendererProbe::OpenGLRendererProbe (std::function<void()> onSoftwareRendererFoundToUse)
    : onSoftwareRendererFound (std::move (onSoftwareRendererFoundToUse))
{
}

OpenGLRendererProbe::Kind OpenGLRendererProbe::getKnownKind() noexcept
{
    return knownKind.load();
}

bool OpenGLRendererProbe::isSoftwareRenderer (const juce::String& rendererName)
{
    // Mesa's rasterisers (llvmpipe, softpipe, the classic swrast "Software Rasterizer"), the
    // OpenSWR driver, Windows' and macOS's fallbacks, and Windows' CPU adapter behind Mesa's
    // Direct3D 12 driver (WSLg without a GPU: "D3D12 (Microsoft Basic Render Driver)").
    for (const auto* name : { "llvmpipe", "softpipe", "software", "swr", "gdi generic", "basic render driver" })
        if (rendererName.containsIgnoreCase (name))
            return true;

    return false;
}

void OpenGLRendererProbe::newOpenGLContextCreated()
{
    const auto* name = reinterpret_cast<const char*> (juce::gl::glGetString (juce::gl::GL_RENDERER));
    const auto isSoftware = name != nullptr && isSoftwareRenderer (juce::String (name));

    knownKind.store (isSoftware ? Kind::software : Kind::hardware);

    if (isSoftware)
        juce::MessageManager::callAsync (onSoftwareRendererFound);
}

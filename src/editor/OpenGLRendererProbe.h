#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>

/// Finds out, once per process, whether the OpenGL that the window gets is drawn by the CPU (a
/// software rasteriser such as Mesa's llvmpipe: what a Linux user without a GPU driver, in a
/// virtual machine, over remote desktop or in WSL without a GPU gets).
///
/// Why it matters: through OpenGL every frame copies the whole window into a texture and
/// rasterises it again on the CPU. Measured with Mesa's llvmpipe under Xvfb, the open window with
/// spectra drawn cost a host about 58 % of a core through OpenGL and about 9 % painted in
/// software, with the same picture. The window therefore draws through OpenGL only where a GPU
/// draws it.
///
/// Set as the renderer of the window's OpenGL context: when the context is created it reads the
/// renderer's name (GL_RENDERER) and records the kind for the whole process; when that is
/// software it calls `onSoftwareRendererFound` on the message thread, where the window detaches
/// the context. Later windows ask `getKnownKind` and do not attach at all. It draws nothing.
///
/// Threads: the OpenGL callbacks on JUCE's OpenGL thread; `getKnownKind` on any thread; the
/// callback on the message thread. Lifetime: outlives the context it is set on (declared before
/// it); the callback must be safe to call after its owner has gone (hold a safe pointer).
class OpenGLRendererProbe final : public juce::OpenGLRenderer
{
public:
    enum class Kind
    {
        unknown,
        hardware,
        software
    };

    explicit OpenGLRendererProbe (std::function<void()> onSoftwareRendererFound);

    /// The kind found by any window of this process so far.
    [[nodiscard]] static Kind getKnownKind() noexcept;

    /// True when `rendererName` (GL_RENDERER) names a rasteriser that runs on the CPU.
    [[nodiscard]] static bool isSoftwareRenderer (const juce::String& rendererName);

    void newOpenGLContextCreated() override;
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

private:
    std::function<void()> onSoftwareRendererFound;

    static std::atomic<Kind> knownKind;
};

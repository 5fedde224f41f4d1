// What a click on each of the About panel's two buttons costs the message thread, in a process
// that holds 0 and 2048 MB of touched memory (a host with samples loaded). Each iteration runs
// the button's click action once: the manual lookup for "Open User Guide", then handing the
// path or the product page to xdg-open. The xdg-open found on PATH is a stand-in that ends at
// once, so what is timed is the launch itself, not a desktop program.
//
// The memory is mapped with small pages (as most of a host's heap is): what copying or sharing
// the process's page tables costs shows up in full. Wall time is what the host feels (its
// message thread is blocked that long); run with --benchmark_repetitions to see the spread.

#include "../tests/support/ScopedEnvironmentVariable.h"
#include "../tests/support/ScopedTemporaryHome.h"
#include "editor/AboutPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace
{

constexpr std::size_t megabyte = 1024 * 1024;

/// Anonymous memory, every page written once, so that it is resident for the whole run.
class ResidentMemory
{
public:
    explicit ResidentMemory (std::size_t bytes)
        : size (bytes)
    {
        if (size == 0)
            return;

        start = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (start == MAP_FAILED)
            throw std::runtime_error ("cannot map the memory");

        ::madvise (start, size, MADV_NOHUGEPAGE);

        auto* bytesOfIt = static_cast<volatile char*> (start);

        for (std::size_t offset = 0; offset < size; offset += 4096)
            bytesOfIt[offset] = static_cast<char> (offset);
    }

    ~ResidentMemory()
    {
        if (size != 0)
            ::munmap (start, size);
    }

    ResidentMemory (const ResidentMemory&) = delete;
    ResidentMemory& operator= (const ResidentMemory&) = delete;

private:
    std::size_t size;
    void* start = nullptr;
};

enum class Button
{
    userGuide,
    website
};

void aboutButtonClick (benchmark::State& state, Button button)
{
    const ResidentMemory memory (static_cast<std::size_t> (state.range (0)) * megabyte);
    AboutPanel panel (AboutPanel::Config { "QUORAL - Version - bench" });
    auto& target = button == Button::userGuide ? panel.getUserGuideButton() : panel.getWebsiteButton();

    for (auto _ : state)
        target.onClick();

    if (panel.getUserGuideButton().getButtonText() == AboutPanel::userGuideMissingText)
        state.SkipWithError ("the manual was not found");

    // Whatever is left of the launched programs is collected by the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
}

void registerBenchmarks()
{
    for (const auto& [name, button] : { std::pair { "AboutButtonClick/OpenUserGuide", Button::userGuide },
                                        std::pair { "AboutButtonClick/VisitWebsite", Button::website } })
    {
        benchmark::RegisterBenchmark (name, aboutButtonClick, button)
            ->ArgName ("residentMB")
            ->Arg (0)
            ->Arg (2048)
            ->Iterations (20)
            ->UseRealTime()
            ->Unit (benchmark::kMillisecond);
    }
}

} // namespace

int main (int argc, char** argv)
{
    const ScopedTemporaryHome home;
    const juce::File homeFolder (juce::String (home.path().string()));

    // No window is opened; a display that does not exist keeps JUCE off any real X server.
    const ScopedEnvironmentVariable display ("DISPLAY", ":65535");

    const auto standIn = homeFolder.getChildFile ("bin/xdg-open");
    const auto manual = homeFolder.getChildFile (".local/share/halvex/QUORAL/QUORAL User Manual.pdf");

    if (! standIn.create() || ! standIn.replaceWithText ("#!/bin/sh\nexit 0\n") || ! standIn.setExecutePermission (true) || ! manual.create())
        return 1;

    const ScopedEnvironmentVariable path ("PATH", standIn.getParentDirectory().getFullPathName().toStdString());

    const juce::ScopedJuceInitialiser_GUI juce;
    registerBenchmarks();
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

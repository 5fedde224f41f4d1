// What the plug-in's open window costs a host: the built VST3 bundle in a host on JUCE's own
// hosting code (tests/vst3host), its window open on a private Xvfb server (Mesa's software
// OpenGL, as a Linux user without a GPU driver gets), with and without audio fed at real-time
// pace. For each case the process's CPU time over a measuring span is read twice: once with the
// window open, once after the window was opened and closed at once; the window's share is the
// difference. The runs alternate, so load from other programs falls on both alike, and each
// figure is printed as the median of the rounds with the lowest and highest beside it.
//
// usage: editor_cpu_load [--runs N] [--seconds S] [--case idle|playing] [--png FOLDER] [--bundle PATH]
//   --runs     measuring rounds (default 3); each round measures every case, open and closed
//   --seconds  measuring span per case and state (default 10)
//   --case     measures only the idle or only the playing case
//   --png      writes the window as the X server shows it (first round) to FOLDER/editor-idle.png
//              and FOLDER/editor-playing.png
//   --bundle   the QUORAL.vst3 bundle (default: the one this build made, or QUORAL_VST3_BUNDLE)
//
// Figures are CPU time per wall time, in percent of one core: the whole host process (the
// plug-in's processing included), the Xvfb server beside it, each thread of the host process,
// and the threads' wake-ups (voluntary context switches) per second, which the machine's other
// load does not change the way it changes CPU time. Machines differ: compare figures from one
// machine, measured one after the other.

#include "BlockFeeder.h"
#include "HostedVst3Plugin.h"
#include "PrivateXServer.h"
#include "ScopedTemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace juce
{
// The framework's own wait for the next event (juce_linux_Messaging.cpp): the message loop of a
// host that sleeps until something happens. MessageManager::runDispatchLoopUntil polls every
// millisecond instead, which would add a cost of its own to every figure.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr auto realTimeBlockPeriod = std::chrono::microseconds (10667); // 512 samples at 48 kHz
constexpr auto settleTime = std::chrono::milliseconds (2000);

/// The plug-in's own message thread (JUCE's VST3 wrapper runs one while no window is open, and
/// polls every millisecond) keeps the process's name: its thread name is too long for Linux.
/// BlockFeeder names the audio thread, so this is the only other thread without a name.
const std::string pluginMessageThread = "plug-in message thread (no window)";

/// Clock ticks of the kernel's per-thread CPU times.
const double ticksPerSecond = static_cast<double> (::sysconf (_SC_CLK_TCK));

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

double processCpuSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

/// One thread's or process's name, parent, CPU ticks (user + system) and wake-ups.
struct TaskTimes
{
    std::string name;
    long long parent = 0;
    long long ticks = 0;
    long long wakeUps = 0;
};

std::optional<TaskTimes> readTask (const std::filesystem::path& folder)
{
    std::ifstream statFile (folder / "stat");
    std::string line;

    if (! std::getline (statFile, line))
        return std::nullopt;

    // The name is in parentheses and may hold spaces; the fields after it are numbers.
    const auto open = line.find ('(');
    const auto close = line.rfind (')');

    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size())
        return std::nullopt;

    TaskTimes task;
    task.name = line.substr (open + 1, close - open - 1);
    std::istringstream fields (line.substr (close + 2));
    std::vector<std::string> values;

    for (std::string value; fields >> value;)
        values.push_back (value);

    // From field 3 on: state, ppid, ...; utime is field 14 and stime field 15.
    if (values.size() < 13)
        return std::nullopt;

    task.parent = std::stoll (values[1]);
    task.ticks = std::stoll (values[11]) + std::stoll (values[12]);

    std::ifstream statusFile (folder / "status");

    for (std::string statusLine; std::getline (statusFile, statusLine);)
        if (statusLine.rfind ("voluntary_ctxt_switches:", 0) == 0)
            task.wakeUps = std::stoll (statusLine.substr (statusLine.find (':') + 1));

    return task;
}

/// Every thread of this process, by thread id.
std::map<long long, TaskTimes> threadTimes()
{
    std::map<long long, TaskTimes> threads;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        if (auto task = readTask (entry.path()))
            threads[std::stoll (entry.path().filename().string())] = *task;

    return threads;
}

/// The Xvfb server that PrivateXServer started: a child process of this one.
std::optional<std::filesystem::path> findXServer()
{
    const auto self = static_cast<long long> (::getpid());

    for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
    {
        const auto name = entry.path().filename().string();

        if (name.empty() || ! std::all_of (name.begin(), name.end(), [] (char c) { return c >= '0' && c <= '9'; }))
            continue;

        if (const auto task = readTask (entry.path()); task && task->parent == self && task->name == "Xvfb")
            return entry.path();
    }

    return std::nullopt;
}

double xServerCpuSeconds (const std::optional<std::filesystem::path>& server)
{
    const auto task = server ? readTask (*server) : std::nullopt;
    return task ? static_cast<double> (task->ticks) / ticksPerSecond : 0.0;
}

/// Runs the message loop as a host's would (asleep until an event) for `duration`.
void runMessageLoopFor (std::chrono::milliseconds duration)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (static_cast<int> (duration.count()), [done] { *done = true; });

    while (! done->load())
        juce::dispatchNextMessageOnSystemQueue (false);
}

/// Moves the X pointer to the screen's bottom-right corner, away from the window.
void parkPointer()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("cannot connect to the private X server");

    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, PrivateXServer::screenWidth - 1,
                  PrivateXServer::screenHeight - 1);
    XSync (display, False);
    XCloseDisplay (display);
}

void writeScreenPng (juce::Rectangle<int> area, const std::filesystem::path& file)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("cannot connect to the private X server");

    auto* captured = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()),
                                static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    if (captured != nullptr)
    {
        // A 24-bit TrueColor screen: red, green and blue in the low 24 bits.
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour (0xff000000u | (static_cast<juce::uint32> (XGetPixel (captured, x, y)) & 0x00ffffffu)));

        XDestroyImage (captured);
    }

    XCloseDisplay (display);

    if (captured == nullptr)
        throw std::runtime_error ("XGetImage failed");

    std::filesystem::create_directories (file.parent_path());
    const juce::File out (file.string());
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        throw std::runtime_error ("cannot write " + file.string());
}

struct Sample
{
    double processPercent = 0.0;
    double xServerPercent = 0.0;
    std::map<std::string, double> threadPercent;  ///< by thread name; Mesa's rasteriser threads as one
    std::map<std::string, double> threadWakeUps;  ///< per second, likewise
};

/// One measurement: audio fed or not, the window kept open or closed at once; the CPU over `span`.
Sample measure (HostedVst3Plugin& hosted, bool withAudio, bool keepWindowOpen, std::chrono::milliseconds span,
                const std::optional<std::filesystem::path>& xServer, const std::optional<std::filesystem::path>& png)
{
    std::optional<BlockFeeder> feeder;

    if (withAudio)
        feeder.emplace (hosted.instance(), blockSize, BlockFeeder::Transport::playing, realTimeBlockPeriod);

    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.instance().createEditorIfNeeded());

    if (editor == nullptr)
        throw std::runtime_error ("the plug-in made no editor");

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    if (! keepWindowOpen)
        editor.reset();

    parkPointer();
    runMessageLoopFor (settleTime);

    const auto self = static_cast<long long> (::getpid());
    const auto threadsBefore = threadTimes();
    const auto processBefore = processCpuSeconds();
    const auto xServerBefore = xServerCpuSeconds (xServer);
    const auto wallBefore = std::chrono::steady_clock::now();

    runMessageLoopFor (span);

    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    const auto processName = threadsBefore.count (self) != 0 ? threadsBefore.at (self).name : std::string();

    Sample sample;
    sample.processPercent = 100.0 * (processCpuSeconds() - processBefore) / wall;
    sample.xServerPercent = 100.0 * (xServerCpuSeconds (xServer) - xServerBefore) / wall;

    for (const auto& [id, after] : threadTimes())
    {
        const auto before = threadsBefore.find (id);
        const bool existedBefore = before != threadsBefore.end();
        auto name = id == self ? std::string ("host message thread") : after.name;

        if (id != self && name == processName)
            name = pluginMessageThread;
        else if (name.rfind ("llvmpipe", 0) == 0)
            name = "llvmpipe (all threads)";

        sample.threadPercent[name] += 100.0 * static_cast<double> (after.ticks - (existedBefore ? before->second.ticks : 0)) / ticksPerSecond / wall;
        sample.threadWakeUps[name] += static_cast<double> (after.wakeUps - (existedBefore ? before->second.wakeUps : 0)) / wall;
    }

    if (png && editor != nullptr)
        writeScreenPng (editor->getScreenBounds(), *png / (withAudio ? "editor-playing.png" : "editor-idle.png"));

    editor.reset();
    feeder.reset();
    runMessageLoopFor (std::chrono::milliseconds (200));
    return sample;
}

struct Spread
{
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

Spread spreadOf (std::vector<double> values)
{
    if (values.empty())
        return {};

    std::sort (values.begin(), values.end());
    const auto n = values.size();
    const auto median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    return { median, values.front(), values.back() };
}

std::string format (const Spread& spread, const char* unit = "%")
{
    char text[80];
    std::snprintf (text, sizeof (text), "%7.1f %s  (%.1f .. %.1f)", spread.median, unit, spread.low, spread.high);
    return text;
}

double sumOf (const std::map<std::string, double>& byThread)
{
    double sum = 0.0;

    for (const auto& entry : byThread)
        sum += entry.second;

    return sum;
}

double valueOr0 (const std::map<std::string, double>& byThread, const std::string& name)
{
    const auto found = byThread.find (name);
    return found != byThread.end() ? found->second : 0.0;
}

struct Options
{
    int runs = 3;
    int seconds = 10;
    std::optional<std::filesystem::path> png;
    std::optional<std::filesystem::path> bundle;
    std::optional<bool> onlyWithAudio;
};

const char* const usage = "usage: editor_cpu_load [--runs N] [--seconds S] [--case idle|playing] [--png FOLDER] [--bundle PATH]";

Options parseOptions (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc)
                throw std::invalid_argument (argument + " needs a value\n" + usage);
            return std::string (argv[++i]);
        };

        if (argument == "--runs")
            options.runs = std::max (1, std::stoi (value()));
        else if (argument == "--seconds")
            options.seconds = std::max (1, std::stoi (value()));
        else if (argument == "--png")
            options.png = value();
        else if (argument == "--bundle")
            options.bundle = value();
        else if (argument == "--case")
        {
            const auto name = value();

            if (name != "idle" && name != "playing")
                throw std::invalid_argument (std::string ("--case takes idle or playing\n") + usage);

            options.onlyWithAudio = name == "playing";
        }
        else
            throw std::invalid_argument ("unknown argument " + argument + "\n" + usage);
    }

    return options;
}

struct Case
{
    const char* name;
    bool withAudio;
    std::vector<Sample> open;
    std::vector<Sample> closed;
};

void printCase (const Case& c)
{
    std::vector<double> open, closed, share, shareWithoutPluginThread, xServer, wakeUpsOpen, wakeUpsClosed;

    for (std::size_t i = 0; i < c.open.size(); ++i)
    {
        const auto& o = c.open[i];
        const auto& k = c.closed[i];
        open.push_back (o.processPercent);
        closed.push_back (k.processPercent);
        share.push_back (o.processPercent - k.processPercent);
        shareWithoutPluginThread.push_back ((o.processPercent - valueOr0 (o.threadPercent, pluginMessageThread))
                                            - (k.processPercent - valueOr0 (k.threadPercent, pluginMessageThread)));
        xServer.push_back (o.xServerPercent - k.xServerPercent);
        wakeUpsOpen.push_back (sumOf (o.threadWakeUps));
        wakeUpsClosed.push_back (sumOf (k.threadWakeUps));
    }

    std::cout << "  " << c.name << '\n'
              << "    host process, window open               " << format (spreadOf (open)) << '\n'
              << "    host process, window closed             " << format (spreadOf (closed)) << '\n'
              << "    the window's share                      " << format (spreadOf (share)) << '\n'
              << "    the same without the plug-in's message  " << format (spreadOf (shareWithoutPluginThread)) << '\n'
              << "      thread (it runs only while no window is open)\n"
              << "    X server, the window's share            " << format (spreadOf (xServer)) << '\n'
              << "    wake-ups of all threads, window open    " << format (spreadOf (wakeUpsOpen), "/s") << '\n'
              << "    wake-ups of all threads, window closed  " << format (spreadOf (wakeUpsClosed), "/s") << '\n';
}

void printThreads (const char* title, const std::vector<Sample>& samples)
{
    std::map<std::string, std::vector<double>> percents, wakeUps;

    for (const auto& sample : samples)
    {
        for (const auto& [name, percent] : sample.threadPercent)
            percents[name].push_back (percent);

        for (const auto& [name, perSecond] : sample.threadWakeUps)
            wakeUps[name].push_back (perSecond);
    }

    std::vector<std::pair<double, std::string>> busiest;

    for (auto& [name, values] : percents)
    {
        values.resize (samples.size(), 0.0); // absent from a round: it used nothing there
        busiest.emplace_back (spreadOf (values).median, name);
    }

    std::sort (busiest.rbegin(), busiest.rend());
    std::cout << "  " << title << '\n';

    for (const auto& [percent, name] : busiest)
    {
        auto& perSecond = wakeUps[name];
        perSecond.resize (samples.size(), 0.0);

        if (percent >= 0.05 || spreadOf (perSecond).median >= 1.0)
            std::printf ("    %-36s %6.1f %%  %7.0f wake-ups/s\n", name.c_str(), percent, spreadOf (perSecond).median);
    }
}

int run (const Options& options)
{
    const ScopedTemporaryHome home;
    const PrivateXServer xServer;

    // Both copies of the framework (the host's and the one inside the bundle) load this libX11.
    // A server without a window manager answers window-manager requests with errors: ignored.
    if (XInitThreads() == 0)
        throw std::runtime_error ("XInitThreads failed");

    XSetErrorHandler (ignoreXError);

    const juce::ScopedJuceInitialiser_GUI juce;
    HostedVst3Plugin hosted (options.bundle.value_or (HostedVst3Plugin::bundleUnderTest()), sampleRate, blockSize);
    const auto server = findXServer();
    const auto span = std::chrono::milliseconds (1000 * options.seconds);

    std::vector<Case> cases;

    for (const bool withAudio : { false, true })
        if (! options.onlyWithAudio.has_value() || *options.onlyWithAudio == withAudio)
            cases.push_back ({ withAudio ? "audio playing" : "idle (no audio, pointer away)", withAudio, {}, {} });

    std::cout << "QUORAL's window in a VST3 host on Xvfb (Mesa's software OpenGL): " << options.runs << " rounds of " << options.seconds
              << " s per case and state\n"
              << std::flush;

    for (int round = 0; round < options.runs; ++round)
    {
        for (auto& c : cases)
        {
            c.closed.push_back (measure (hosted, c.withAudio, false, span, server, std::nullopt));
            c.open.push_back (measure (hosted, c.withAudio, true, span, server, round == 0 ? options.png : std::nullopt));

            std::printf ("round %d, %-30s window open %6.1f %%, closed %6.1f %%\n", round + 1, c.name, c.open.back().processPercent,
                         c.closed.back().processPercent);
            std::fflush (stdout);
        }
    }

    std::cout << "\nCPU time of one core, median of " << options.runs << " rounds (lowest .. highest):\n";

    for (const auto& c : cases)
        printCase (c);

    std::cout << "\nThreads of the host process (median of the rounds):\n";

    for (const auto& c : cases)
    {
        printThreads ((std::string (c.name) + ", window open").c_str(), c.open);
        printThreads ((std::string (c.name) + ", window closed").c_str(), c.closed);
    }

    std::cout << "\nGoal: the host process with the window open, audio playing <= 25 %; the window's share while idle <= 2 %.\n";
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    try
    {
        return run (parseOptions (argc, argv));
    }
    catch (const std::exception& error)
    {
        std::cerr << "editor_cpu_load: " << error.what() << '\n';
        return 1;
    }
}

// lv2render: renders a WAVE file through an LV2 plug-in, offline, the way a host would play it.

#include "AudioSignal.h"
#include "Lv2Host.h"
#include "OfflineRender.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

constexpr auto usage = R"(usage: lv2render [options] <bundle folder> <input.wav> <output.wav>

Loads the LV2 bundle, runs the input file through its plug-in at the file's sample rate and writes
the main outputs as 32-bit float WAVE, as many frames as the input. Prints the latency the plug-in
reports, as "latency <frames>".

options:
  --plugin <uri>       the plug-in to run (default: the bundle's only plug-in)
  --block <frames>     largest block (default 512); blocks vary between 1 and this
  --fixed-blocks       every block is the largest (the last one may be shorter)
  --sidechain <file>   WAVE file for the side-chain inputs (default: silence)
  --set <id>=<value>   parameter value in the parameter's own units, sent with the first block
                       (repeatable)
)";

struct Options
{
    std::string bundle, input, output, pluginUri, sideChain;
    std::uint32_t maxBlockFrames = 512;
    bool fixedBlocks = false;
    std::vector<std::pair<std::string, float>> parameters;
};

std::uint32_t parseBlockLength (const std::string& text)
{
    // At most 7 digits and no sign or spaces, so `stoul` cannot overflow or throw. Anything else
    // becomes 0 and is rejected below.
    const auto isCount = ! text.empty() && text.size() <= 7 && text.find_first_not_of ("0123456789") == std::string::npos;
    const auto value = isCount ? std::stoul (text) : 0;

    // 1u << 20 is 1048576, the upper bound named in the message.
    if (value == 0 || value > 1u << 20)
        throw std::invalid_argument ("--block wants a frame count from 1 to 1048576, not " + text);

    return static_cast<std::uint32_t> (value);
}

std::pair<std::string, float> parseParameter (const std::string& text)
{
    const auto equals = text.find ('=');

    // An `=` at position 0 means an empty id, so "=0.5" is rejected.
    if (equals == std::string::npos || equals == 0)
        throw std::invalid_argument ("--set wants <id>=<value>, not " + text);

    const auto valueText = text.substr (equals + 1);
    char* end = nullptr;
    // Only the text after the first `=` is the value, so "a=b=1" fails the number check.
    const auto value = std::strtof (valueText.c_str(), &end);

    // `end` must reach the end of the text, so trailing characters such as "0.5x" are rejected. An
    // empty value is caught as well.
    if (valueText.empty() || end != valueText.c_str() + valueText.size())
        throw std::invalid_argument ("--set: " + valueText + " is not a number");

    return { text.substr (0, equals), value };
}

Options parseOptions (int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;

    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        // Calling this takes the next argument and advances `i`, so the loop does not read it
        // again. It throws when the option is the last argument.
        const auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
                throw std::invalid_argument (std::string (argument) + " needs a value");

            return argv[++i];
        };

        if (argument == "--plugin")
            options.pluginUri = value();
        else if (argument == "--block")
            options.maxBlockFrames = parseBlockLength (value());
        else if (argument == "--fixed-blocks")
            options.fixedBlocks = true;
        else if (argument == "--sidechain")
            options.sideChain = value();
        else if (argument == "--set")
            options.parameters.push_back (parseParameter (value()));
        else if (argument.starts_with ("--"))
            throw std::invalid_argument ("unknown option " + std::string (argument));
        else
            positional.emplace_back (argument);
    }

    // Options and positional arguments may come in any order; only their count is checked.
    if (positional.size() != 3)
        throw std::invalid_argument ("expected a bundle folder, an input file and an output file");

    options.bundle = positional[0];
    options.input = positional[1];
    options.output = positional[2];
    return options;
}

int run (const Options& options)
{
    const auto input = readWavFile (options.input);
    // Without `--sidechain`, an empty signal is passed, which `renderOffline` treats as silence.
    const auto sideChain = options.sideChain.empty() ? AudioSignal {} : readWavFile (options.sideChain);

    // The plug-in runs at the input file's sample rate, with the chosen largest block.
    Lv2Host host (options.bundle, options.pluginUri, input.sampleRate, options.maxBlockFrames);

    // These are only queued here; they reach the plug-in with the first rendered block.
    for (const auto& [identifier, value] : options.parameters)
        host.setParameter (identifier, value);

    // An empty list makes `renderOffline` use full blocks, with the last one possibly shorter.
    const auto blockLengths = options.fixedBlocks ? std::vector<std::uint32_t>() : variedBlockLengths (options.maxBlockFrames);
    const auto output = renderOffline (host, input, sideChain, blockLengths);

    // The latency is printed only when the host has a value, which is read after rendering.
    if (const auto latency = host.latencyFrames())
        std::cout << "latency " << *latency << '\n';

    writeWavFile (options.output, output);
    return EXIT_SUCCESS;
}

} // namespace

int main (int argc, char** argv)
{
    Options options;

    try
    {
        options = parseOptions (argc, argv);
    }
    catch (const std::exception& error)
    {
        std::cerr << "lv2render: " << error.what() << "\n\n" << usage;
        // Argument errors exit with 2 after the usage text, kept apart from `EXIT_FAILURE` for
        // errors while running.
        return 2;
    }

    try
    {
        return run (options);
    }
    catch (const std::exception& error)
    {
        std::cerr << "lv2render: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}

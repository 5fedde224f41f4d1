#include "JackLibraryMessages.h"

#include <dlfcn.h>

#include <initializer_list>

namespace
{

void dropMessage (const char*) {}

} // namespace

void silenceJackLibraryMessages()
{
    using SetMessageHandler = void (*) (void (*) (const char*));

    // The names JUCE opens, in its order. The library stays open: JUCE's later opening then
    // finds it, with the handlers given here.
    for (const auto* name : { "libjack.so.0", "libjack.so" })
    {
        if (auto* library = ::dlopen (name, RTLD_LAZY))
        {
            for (const auto* setter : { "jack_set_error_function", "jack_set_info_function" })
                if (auto* setHandler = reinterpret_cast<SetMessageHandler> (::dlsym (library, setter)))
                    setHandler (dropMessage);

            return;
        }
    }
}

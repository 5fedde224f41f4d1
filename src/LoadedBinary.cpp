#include "LoadedBinary.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <dlfcn.h>
#endif

namespace
{

/// Internal linkage: its address lies in this file's own binary, whatever other copies of the
/// plug-in's or the framework's symbols the process holds.
[[maybe_unused]] void addressInThisBinary() {}

} // namespace

juce::File loadedBinaryFile()
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    Dl_info info {};

    if (::dladdr (reinterpret_cast<const void*> (&addressInThisBinary), &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == 0)
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (info.dli_fname)));
   #else
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
   #endif
}

#include "ProductVersion.h"

// QUORAL_BUILD_ID is defined for this file alone (src/CMakeLists.txt), so that a new commit
// recompiles one small file.
juce::String productVersionText()
{
    return juce::String ("1.0.1+") + QUORAL_BUILD_ID;
}

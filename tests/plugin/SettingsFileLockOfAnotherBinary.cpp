#include "SettingsFileLockOfAnotherBinary.h"

// The lock's source, with every mention of its class renamed: this file must not see
// SettingsFileLock.h under its own name before this.
#define SettingsFileLock SettingsFileLockCompiledAgain
#include "SettingsFileLock.cpp"
#undef SettingsFileLock

struct SettingsFileLockOfAnotherBinary::Copy
{
    explicit Copy (const juce::File& settingsFile) : lock (settingsFile) {}

    SettingsFileLockCompiledAgain lock;
};

SettingsFileLockOfAnotherBinary::SettingsFileLockOfAnotherBinary (const juce::File& settingsFile)
    : copy (std::make_unique<Copy> (settingsFile))
{
}

SettingsFileLockOfAnotherBinary::~SettingsFileLockOfAnotherBinary() = default;

bool SettingsFileLockOfAnotherBinary::isHeld() const noexcept
{
    return copy->lock.isHeld();
}

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/// The settings lock as another binary of the plug-in takes it in the same process: a host that
/// loads both the LV2 and the VST3 has two copies of the lock's code, each with statics of its
/// own. Here that copy is `SettingsFileLock`'s own source compiled a second time, under another
/// class name (SettingsFileLockOfAnotherBinary.cpp), so nothing but the operating system is
/// shared between the two.
/// Threads: as `SettingsFileLock`.
class SettingsFileLockOfAnotherBinary
{
public:
    explicit SettingsFileLockOfAnotherBinary (const juce::File& settingsFile);
    ~SettingsFileLockOfAnotherBinary();

    SettingsFileLockOfAnotherBinary (const SettingsFileLockOfAnotherBinary&) = delete;
    SettingsFileLockOfAnotherBinary& operator= (const SettingsFileLockOfAnotherBinary&) = delete;

    [[nodiscard]] bool isHeld() const noexcept;

private:
    struct Copy;
    std::unique_ptr<Copy> copy;
};

/*
 * Listens to a ValueTree and records, under a mutex, the calling thread and the changed property
 * for each property change, child addition, child removal and redirection. Tests read back the
 * threads or count the writes of one property. Structural changes are stored with an empty
 * Identifier, so they show up in threads() but not in writesOf for a named property.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

/// Records on which threads a tree changed.
class TreeChangeRecorder : private juce::ValueTree::Listener
{
public:
    // Holds the caller's tree by reference, so that tree must outlive the recorder.
    explicit TreeChangeRecorder (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~TreeChangeRecorder() override { tree.removeListener (this); }

    [[nodiscard]] std::vector<std::thread::id> threads() const
    {
        // Callbacks can arrive on any thread; the lock keeps a reader from seeing a record that is
        // only half appended.
        const std::scoped_lock lock (mutex);
        return changeThreads;
    }

    [[nodiscard]] int writesOf (const juce::Identifier& property) const
    {
        const std::scoped_lock lock (mutex);
        return static_cast<int> (std::count (changedProperties.begin(), changedProperties.end(), property));
    }

private:
    void record (const juce::Identifier& property)
    {
        const std::scoped_lock lock (mutex);
        changeThreads.push_back (std::this_thread::get_id());
        changedProperties.push_back (property);
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { record (property); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record ({}); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { record ({}); }
    void valueTreeRedirected (juce::ValueTree&) override { record ({}); }

    juce::ValueTree& tree;
    mutable std::mutex mutex;
    std::vector<std::thread::id> changeThreads;
    std::vector<juce::Identifier> changedProperties;
};

#pragma once

#include <juce_data_structures/juce_data_structures.h>

/// Counts the property changes that a tree announces to its own listeners.
class TreeListenerProbe : private juce::ValueTree::Listener
{
public:
    explicit TreeListenerProbe (juce::ValueTree treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~TreeListenerProbe() override { tree.removeListener (this); }

    TreeListenerProbe (const TreeListenerProbe&) = delete;
    TreeListenerProbe& operator= (const TreeListenerProbe&) = delete;

    int calls = 0;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++calls; }

    juce::ValueTree tree;
};

#pragma once

/// The plug-in's English tooltip texts, in the framework's translation-file format: a
/// "language:" and a "countries:" line, then one `"key" = "text"` line per tooltip. Inside the
/// texts `\n` stands for a line break and `\"` for a double quote; the loader decodes both.
/// Encoding: UTF-8 (the plus-minus sign of the band-shift text is two bytes here and one
/// character once loaded).
extern const char* const tooltipTableText;

/// Makes the tooltip table the process-wide current `juce::LocalisedStrings`, with keys compared
/// without regard to letter case, so that `juce::translate ("tooltipBypass")` (or "TOOLTIPBYPASS")
/// returns the text and any other key comes back unchanged.
///
/// Every call builds a fresh table from the same text and replaces the current one, which the
/// framework deletes; with several plug-in instances in one process the content never changes.
/// Call it before the processor is constructed, so that everything translated later finds it.
/// Threads: any thread; the framework swaps the table under the lock that `juce::translate` takes,
/// so a concurrent look-up sees either the old or the new table, both complete.
/// Real-time: allocates; not for the audio thread.
void installTooltipTable();

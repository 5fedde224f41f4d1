#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/// Presents one `juce::Value` as another through two conversions.
///
/// Reading returns `fromSource` of the source's contents; writing stores `toSource` of the
/// new contents into the source and announces a change (also when the written value equals
/// the old one). A change of the source is announced too; the adapter never writes in
/// response to one. An empty conversion passes values unchanged. Announcements are
/// asynchronous and only made while some Value on the adapter has listeners.
///
/// Ownership: made on the heap and handed to `juce::Value`, which shares it by reference count.
/// Threads: message thread only.
class ValueAdapter : public juce::Value::ValueSource,
                     private juce::Value::Listener
{
public:
    using Conversion = std::function<juce::var (juce::var)>;

    ValueAdapter (juce::Value source, Conversion fromSourceConversion, Conversion toSourceConversion);
    ~ValueAdapter() override;

    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;

private:
    void valueChanged (juce::Value&) override;

    juce::Value sourceValue;
    Conversion fromSource;
    Conversion toSource;
};

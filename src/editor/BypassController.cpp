#include "BypassController.h"

#include "Editor.h"
#include "EditorContent.h"
#include "EmbeddedResources.h"
#include "Palette.h"
#include "Processor.h"
#include "RangedAudioParameterValueAdapter.h"
#include "ValueAdapter.h"

#include <functional>

namespace
{

/// The editor's bypass state as a value: true while bypassed. Writing it sets "bypass" (one
/// host gesture) and, when that ends a bypass while both bands are off, switches both bands on
/// (a gesture each). It announces every change of "bypass", wherever it comes from: JUCE's
/// button toggles from the state it last heard of, so a button that missed a host change
/// would ignore its next click.
class BypassEnabledUIValueSource : public juce::Value::ValueSource,
                                   private juce::Value::Listener
{
public:
    explicit BypassEnabledUIValueSource (Processor& processorToUse)
        : processor (processorToUse),
          bypassValue (makeParameterValue (*processor.bypass))
    {
        bypassValue.addListener (this);
    }

    ~BypassEnabledUIValueSource() override
    {
        bypassValue.removeListener (this);
    }

    juce::var getValue() const override
    {
        return processor.bypass->get();
    }

    void setValue (const juce::var& newValue) override
    {
        makeParameterValue (*processor.bypass).setValue (newValue);

        if (! static_cast<bool> (newValue) && ! processor.lowBandOnOff->get() && ! processor.highBandOnOff->get())
        {
            // Ending a bypass with both bands off would still let nothing through the engine.
            makeParameterValue (*processor.lowBandOnOff).setValue (true);
            makeParameterValue (*processor.highBandOnOff).setValue (true);
        }

        sendChangeMessage (true);
    }

private:
    // The parameter's value announces on the message thread.
    void valueChanged (juce::Value&) override
    {
        sendChangeMessage (true);
    }

    Processor& processor;
    juce::Value bypassValue;
};

} // namespace

BypassController::BypassController (Editor& editorToUse)
    : editor (editorToUse),
      bypassCallback (makeParameterValue (*editor.getProcessor().bypass),
                      [this] (const bool& isBypassed) { onBypassChanged (isBypassed); })
{
    // Runs once the whole editor, tiles included, exists.
    bypassCallback.triggerAsyncUpdate();
}

BypassController::~BypassController() = default;

void BypassController::onBypassChanged (const bool& isBypassed)
{
    const bool shouldBeActive = ! isBypassed;
    auto& content = editor.getContent();

    for (ControlTileBase* tile : std::initializer_list<ControlTileBase*> { &content.getCarrierTile(), &content.getBandsTile(),
                                                                          &content.getResolutionTile(), &content.getMixTile() })
    {
        const bool wasActive = tile->isActive();
        tile->setActive (shouldBeActive);

        if (wasActive != shouldBeActive)
            tile->bypassStateChanged();
    }
}

void BypassController::bindBypassButton (halvex::IconButton& button)
{
    using Icons = halvex::IconButton::Icons;
    button.setIcons (Icons::single (Icon::fromSvg (getEmbeddedIconSvg (EmbeddedIcon::bypass)), juce::RectanglePlacement::centred, halvex::IconButton::fillAndStroke));

    // No highlight colours: the button keeps these under the pointer.
    button.setColour (halvex::IconButton::onColourId, Palette::foregroundOffColour);
    button.setColour (halvex::IconButton::offColourId, Palette::bypassColour);

    button.setClickingTogglesState (true);

    // The button is on while the plug-in processes.
    juce::Value bypassState (new BypassEnabledUIValueSource (editor.getProcessor()));
    button.getToggleStateValue().referTo (juce::Value (new ValueAdapter (bypassState, std::logical_not<void>(), std::logical_not<void>())));

    button.setTooltip (juce::translate ("tooltipBypass"));
}

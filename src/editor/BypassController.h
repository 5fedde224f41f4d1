#pragma once

#include "IconButton.h"
#include "ValueChangedCallback.h"

class Editor;

/// Keeps the editor in step with the soft bypass, the "bypass" parameter: while it is on, the
/// four control tiles are inactive and dim themselves; and it binds the bypass button of the
/// mix tile, which is lit grey while the plug-in processes and red while it is bypassed.
///
/// The tiles follow every change of the parameter, from the button, the host, a preset or a
/// restored state; each tile hears of a real change only (`ControlTileBase::bypassStateChanged`).
/// The controller is built before the editor's content and first updates the tiles
/// asynchronously, once the whole editor exists, so an editor opened while bypassed is dimmed
/// from its first pass of the message loop.
/// Threads: the message thread.
/// Lifetime: built and destroyed with the editor; destruction drops a pending first update.
class BypassController
{
public:
    /// Listens to "bypass" of the editor's processor and asks for one asynchronous update.
    explicit BypassController (Editor& editor);
    ~BypassController();

    BypassController (const BypassController&) = delete;
    BypassController& operator= (const BypassController&) = delete;

    /// Marks the carrier, bands, resolution and mix tiles active while not bypassed, inactive
    /// while bypassed, and tells each tile whose flag changed.
    void onBypassChanged (const bool& isBypassed);

    /// Makes `button` the bypass button: the bypass symbol, FF585D61 while the plug-in processes
    /// and FFA4232D while it is bypassed (no highlight colours), a click toggles the bypass, and
    /// its tooltip. The button's state always shows the parameter, also after the host changed
    /// it, so a click always toggles from what is shown. Ending a bypass while both bands are
    /// off switches both bands back on. The caller adds and places the button.
    void bindBypassButton (halvex::IconButton& button);

private:
    Editor& editor;
    ValueChangedCallback<bool> bypassCallback;
};

"""Where the scripted tests find the plug-in's controls in its window, and what its preset list holds.

Positions are in pixels from the window's top-left corner at its design size (912 x 600), the size
at which both jalv and the Standalone show it: the centres of the controls, measured on screenshots.
"""

from __future__ import annotations

import re
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent

EDITOR_SIZE = (912, 600)
BYPASS_BUTTON = (865, 422)
# The Dry/Wet knob's value text, which a double-click opens for typing.
DRY_WET_KNOB = (836, 490)
PRESET_SELECTOR = (698, 35)
# Where the preset list's rows are, below the selector (measured on the open list).
PRESET_LIST_FIRST_ROW_OFFSET = 25
PRESET_LIST_ROW_HEIGHT = 25


def factory_preset_names() -> list[str]:
    """The preset list's entries in order, as the plug-in lists them: "Default", then the
    factory presets in the order that the resources' build file embeds them. An entry's place in
    this list is the preset index the plug-in keeps in its state."""
    source = (REPOSITORY / "resources/CMakeLists.txt").read_text(encoding="utf-8")
    return ["Default"] + re.findall(r'"([^"/]+)\.xml"', source)


def preset_list_item(name: str) -> tuple[int, int] | None:
    """Where `name` is in the open preset list, in the window's pixels; None when the list has no
    such entry. The list's items are in the order of `factory_preset_names`, one row each, below
    the selector."""
    names = factory_preset_names()
    if name not in names:
        return None
    x, y = PRESET_SELECTOR
    return x, y + PRESET_LIST_FIRST_ROW_OFFSET + names.index(name) * PRESET_LIST_ROW_HEIGHT


def factory_preset_document(name: str) -> Path:
    """The document that the factory preset `name` is built from."""
    return REPOSITORY / "resources" / "presets" / f"{name}.xml"

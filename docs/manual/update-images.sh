#!/usr/bin/env bash
# Refreshes the manual's pictures from the PNGs that the GUI tests write, after a change to what
# the window draws. Run the GUI tests first (./scripts/run-tests.sh, or gui_tests alone), then:
#
#   docs/manual/update-images.sh [<build folder>]     (default: build/tests)
#
# The list of pictures is the one in docs/manual/CMakeLists.txt; look at the pages afterwards.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir="${1:-build/tests}"
png_dir="$build_dir/tests/gui/png"

# Which GUI test writes each: SpectralViewTest (editor-live-spectra, spectral-view-crosshair),
# SplitFrequencySliderTest (split-marker-hovered), EditorTilesTest
# (editor-tiles-carrier-sidechain-row-x2), PanelTest (panel-preferences).
pictures=(editor-live-spectra spectral-view-crosshair split-marker-hovered
          editor-tiles-carrier-sidechain-row-x2 panel-preferences)

for picture in "${pictures[@]}"; do
  if [ ! -f "$png_dir/$picture.png" ]; then
    echo "missing: $png_dir/$picture.png (run the GUI tests first)" >&2
    exit 1
  fi
done

for picture in "${pictures[@]}"; do
  cp "$png_dir/$picture.png" "docs/manual/images/$picture.png"
done
echo "Copied ${#pictures[@]} pictures into docs/manual/images/."

#pragma once

/// Small SVG documents that the icon tests draw, each built to show one behaviour.

/// 20 x 20: a green square in the middle (7 to 13) and a blue stroke-only frame round it (2 px
/// wide along 2 and 18). fill="none" on the frame must survive recolouring; between the two
/// (at 5) nothing is drawn.
inline constexpr const char* squareAndFrameSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 20\" width=\"20\" height=\"20\">"
    "<path fill=\"#00FF00\" d=\"M7 7 H13 V13 H7 Z\"/>"
    "<path fill=\"none\" stroke=\"#0000FF\" stroke-width=\"2\" d=\"M2 2 H18 V18 H2 Z\"/>"
    "</svg>";

/// 20 x 10: a red rectangle covering its whole view box.
inline constexpr const char* rectangleSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 10\" width=\"20\" height=\"10\">"
    "<path fill=\"#FF0000\" d=\"M0 0 H20 V10 H0 Z\"/>"
    "</svg>";

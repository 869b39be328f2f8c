#pragma once

namespace brimlo::gui::viewgeo {

// Lines of the logged-in layout that several parts line up on.
// Ten top buttons in two rows of 24 from y 66, the tabs right below.
constexpr int kTopButtonsY = 66;
constexpr int kTabsY = kTopButtonsY + 2 * 24 + 2;
// The status label follows the window's bottom edge: 103 pixels above it,
// from x 50, as wide as the window less 56 (57 below 362 pixels).
constexpr int statusY(int viewHeight) {
    return viewHeight - 103;
}
constexpr int statusWidth(int viewWidth) {
    return viewWidth < 362 ? viewWidth - 57 : viewWidth - 56;
}
// The recording's progress bar: 125 pixels above the bottom edge, 17 high,
// centred in 305 pixels on a window wider than 361, else from x 50 to 7
// pixels short of the right edge.
constexpr int progressY(int viewHeight) {
    return viewHeight - 125;
}
constexpr int progressX(int viewWidth) {
    return viewWidth > 361 ? viewWidth / 2 - 130 : 50;
}
constexpr int progressWidth(int viewWidth) {
    return viewWidth > 361 ? 305 : viewWidth - 57;
}
// The record buttons sit right above the progress bar.
constexpr int recordRowY(int viewHeight) {
    return progressY(viewHeight) - 32;
}

} // namespace brimlo::gui::viewgeo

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
// The record buttons sit right above the status label.
constexpr int recordRowY(int viewHeight) {
    return statusY(viewHeight) - 32;
}

} // namespace brimlo::gui::viewgeo

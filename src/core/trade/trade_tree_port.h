#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::trade {

inline constexpr int kSellingTree = 1; // shown on panel 1
inline constexpr int kBuyingTree = 2;  // shown on panel 2

// Images of the trees' shared image list.
namespace image {
inline constexpr int CategoryClosed = 0;
inline constexpr int CategoryOpen = 1; // a selected category
inline constexpr int StepOne = 2;
inline constexpr int StepTwoWaiting = 3; // step 2 without contact data
inline constexpr int StepTwoContact = 4; // step 2 with contact data
inline constexpr int StepThree = 5;
} // namespace image

struct TradeTreeChild {
    std::string_view cp949Text; // the row's display text; valid during the call
    int image = 0;
};

// What a tree has selected (its caret item).
struct TreeSelection {
    bool exists = false;
    bool category = false; // a root-level category node
    std::string cp949Text; // the display text the item was given (CP949)
};

// The two trade trees as the trade logic sees them. Trees are 1 (selling)
// and 2 (buying); each has category nodes 1 to 3 at its root.
class TradeTreePort {
public:
    virtual ~TradeTreePort() = default;
    // Drops every item of both trees and puts the three category nodes back
    // in each, with these captions (UTF-8), selling first.
    virtual void resetTrees(const std::array<std::string, 6>& captionsUtf8) = 0;
    // Replaces the children of one category node, in this order, and sets
    // its caption. Other nodes are left exactly as they are.
    virtual void rebuildCategory(int tree, int node, const std::string& captionUtf8,
                                 const std::vector<TradeTreeChild>& children) = 0;
    // Opens the category nodes of both trees (after the first cycle).
    virtual void expandCategories() = 0;
    virtual TreeSelection selectedItem(int tree) const = 0;
};

// Tells the recording controller whether the selected trade may be
// recorded. The recording subsystem fills this; by default nothing happens.
class RecordSelectionPort {
public:
    virtual ~RecordSelectionPort() = default;
    // side "S" (selling tree) or "B" (buying tree), the trade's serial text.
    virtual void recordableTradeSelected(const std::string& side, const std::string& serial) {
        (void)side;
        (void)serial;
    }
    virtual void noRecordableTradeSelected() {}
};

} // namespace brimlo::trade

/*
 * Test doubles for the two trade ports. FakeTreePort counts every tree-changing call, and keeps
 * each reset's captions and a copy of each category rebuild. It answers selection queries from a
 * map the test fills in. FakeRecordSelection logs each recordability notice as "side:serial" or
 * "none". Tests read the public fields after acting, and may clear a FakeTreePort by assigning a
 * fresh one.
 */
#pragma once

#include "trade/trade_tree_port.h"

#include <map>
#include <string>
#include <vector>

namespace brimlo::test {

// Records what the trade logic asks of the trees.
class FakeTreePort : public trade::TradeTreePort {
public:
    // Copy of one rebuildCategory call, with the children's texts and images split into parallel
    // vectors in child order.
    struct Rebuild {
        int tree;
        int node;
        std::string caption;
        std::vector<std::string> texts;
        std::vector<int> images;
    };
    void resetTrees(const std::array<std::string, 6>& captions) override {
        ++calls;
        resets.push_back(captions);
    }
    void rebuildCategory(int tree, int node, const std::string& caption,
                         const std::vector<trade::TradeTreeChild>& children) override {
        ++calls;
        Rebuild r{tree, node, caption, {}, {}};
        for (const auto& c : children) {
            r.texts.emplace_back(c.cp949Text);
            r.images.push_back(c.image);
        }
        rebuilds.push_back(r);
    }
    void expandCategories() override {
        ++calls;
        ++expands;
    }
    trade::TreeSelection selectedItem(int tree) const override {
        auto it = selection.find(tree);
        // A tree with no entry in selection answers a default TreeSelection, which the tests use
        // for nothing selected.
        return it == selection.end() ? trade::TreeSelection{} : it->second;
    }

    // Counts resets, rebuilds and expands together; selectedItem queries are not counted.
    int calls = 0;
    int expands = 0;
    std::vector<std::array<std::string, 6>> resets;
    std::vector<Rebuild> rebuilds;
    std::map<int, trade::TreeSelection> selection;
};

class FakeRecordSelection : public trade::RecordSelectionPort {
public:
    void recordableTradeSelected(const std::string& side, const std::string& serial) override {
        log.push_back(side + ":" + serial);
    }
    void noRecordableTradeSelected() override { log.push_back("none"); }
    std::vector<std::string> log;
};

} // namespace brimlo::test

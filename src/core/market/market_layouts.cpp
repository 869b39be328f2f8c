/*
 * Reads the marketplace replies' tagged records: readRecord walks a body of <Tag>value pairs
 * against a RecordLayout of fixed tags and repeated groups. It takes unexpected tags as value text
 * and ends the record where the layout allows. The functions below build each reply's layout once
 * as a function-local static. Every readRecord failure is reported to the error sink before its
 * code is returned, so callers need not report it again.
 */
#include "market/market_layouts.h"

#include "base/codes.h"
#include "text/cp949.h"

#include <string>

namespace brimlo::market {

// A linear search over the fixed tags only; a group tag gives -1.
int RecordLayout::index(std::string_view tag) const {
    for (std::size_t i = 0; i < fixed.size(); ++i)
        if (fixed[i] == tag)
            return static_cast<int>(i);
    return -1;
}

namespace {

// Reports and returns the same code, so each failure path is a single return.
int fail(net::ErrorSink& errors, int code, const std::string& cp949Text) {
    errors.SendError(code, cp949Text);
    return code;
}

// Used for a record that stops at the wrong place: count is the number of tags recognised so far,
// and tag is the last one seen.
int mismatch(net::ErrorSink& errors, const RecordLayout& l, int count, std::string_view tag) {
    const std::string handler(l.handler);
    return fail(errors, code::UnclosedTag,
                text::formatCp949("%s: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[%d], Delimiter=[%s]",
                                  handler.c_str(), count, net::printableTag(tag).c_str()));
}

} // namespace

int readRecord(const RecordLayout& l, std::string_view body, net::ErrorSink& errors, RecordValues& out) {
    // Output is reset first, so any failure leaves the fixed values sized but empty and no groups.
    out.fixed.assign(l.fixed.size(), {});
    out.groups.clear();
    const std::string handler(l.handler);
    // An over-long body is reported by code alone, before anything is read.
    if (body.size() > net::kMaxReplyBody) {
        errors.SendError(code::BodyTooLong);
        return code::BodyTooLong;
    }
    // An empty body counts as a record that stopped after 0 tags.
    if (body.empty())
        return mismatch(errors, l, 0, {});
    if (body[0] != '<')
        return fail(errors, code::NoStartDelimiter,
                    text::formatCp949("%s: Start delimiter mismatch('<'). data[0]=[%02x]", handler.c_str(),
                                      static_cast<unsigned char>(body[0])));

    const std::size_t F = l.fixed.size();
    const std::size_t G = l.group.size();
    // Positions past the fixed tags cycle through the group: the search layout allows 18 + 2 × 3 =
    // 24 tags, and position 19 expects group[1], ServiceTime.
    const std::size_t total = F + G * static_cast<std::size_t>(l.maxGroups);
    auto expected = [&](std::size_t k) { return k < F ? l.fixed[k] : l.group[(k - F) % G]; };
    // Stores the pending value of tag k-1.
    auto store = [&](std::size_t k, std::string_view v) {
        if (k < F) {
            out.fixed[k] = v;
            return;
        }
        // Groups are appended one at a time as k grows, so g is at most one past the last group;
        // each new group starts with G empty values.
        const std::size_t g = (k - F) / G;
        if (out.groups.size() <= g)
            out.groups.emplace_back(G);
        out.groups[g][(k - F) % G] = v;
    };

    std::size_t k = 0; // tags recognised
    std::size_t valueStart = 0;
    std::string_view lastTag;
    std::size_t pos = 0;
    while (pos < body.size()) {
        // A body that runs out of '<' or '>' leaves the loop and is reported as a mismatch.
        const std::size_t lt = body.find('<', pos);
        if (lt == std::string_view::npos)
            break;
        const std::size_t gt = body.find('>', lt + 1);
        if (gt == std::string_view::npos)
            break;
        // A '<' inside the tag starts it again, as the value text it was.
        const std::size_t innerLt = body.find('<', lt + 1);
        if (innerLt != std::string_view::npos && innerLt < gt) {
            // In "x<y<Title>" the scan restarts at the second '<', so "<y" stays part of the
            // value.
            pos = innerLt;
            continue;
        }
        const std::string_view tag = body.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        lastTag = tag;
        if (k == 0) {
            // The first tag is checked against fixed[0], but the report names firstTagText, which
            // need not be the same tag.
            if (tag != l.fixed[0]) {
                const std::string name(l.firstTagText);
                return fail(errors, l.firstTagCode,
                            text::formatCp949("%s: <%s> delimiter mismatch. Delimiter=[%s]", handler.c_str(),
                                              name.c_str(), net::printableTag(tag).c_str()));
            }
        } else if (k == total) {
            // Once every allowed tag has been seen without an allowed end, any further complete
            // tag is an error.
            return fail(errors, code::UnclosedTag,
                        text::formatCp949("%s: Data의 delimiter 갯수가 잘못되었다. DelimiterCount=[%d], Delimiter=[%s]",
                                          handler.c_str(), static_cast<int>(k), net::printableTag(tag).c_str()));
        } else if (tag != expected(k)) {
            // The value keeps this text, because valueStart does not move.
            continue; // not the next tag: part of the value
        } else {
            // The previous tag's value runs from just after it up to this tag's '<'.
            store(k - 1, body.substr(valueStart, lt - valueStart));
        }
        ++k;
        valueStart = pos;
        // rest counts the bytes after the tag just recognised; these are that tag's value if the
        // record ends here.
        const std::size_t rest = body.size() - pos;
        const bool fixedEnd = k == F && G > 0;
        const bool groupEnd = k > F && G > 0 && (k - F) % G == 0;
        // In a search record, "<SmallestUnit>" followed by at most 14 bytes ends the record with
        // those bytes as its value. With more bytes a group is expected, and after a group's
        // ServiceTime at most 2 bytes may follow. A layout without groups ends at its last fixed
        // tag whatever follows.
        if ((fixedEnd && rest <= l.tailAfterFixed) || (groupEnd && rest <= l.tailAfterGroup) || (G == 0 && k == F)) {
            store(k - 1, body.substr(pos));
            return 0;
        }
    }
    // Reached when the body ends before an allowed end; lastTag may be a tag that was taken as
    // value text.
    return mismatch(errors, l, static_cast<int>(k), lastTag);
}

const RecordLayout& searchRecordLayout() {
    // Its first tag is Search#, yet a wrong first tag is reported under SerialFirstTag with the
    // text naming Serial#.
    static const RecordLayout layout{"ResSearchProc",
                                     {"Search#", "Serial#", "SellerID", "BuyerID", "Type", "GameName", "ServerName",
                                      "ItemType", "Title", "ImmediateType", "Step", "ImageCount", "Price", "CreateDate",
                                      "PartitionUnit", "UnitPrice", "RemainUnit", "SmallestUnit"},
                                     {"ServiceType", "ServiceTime"},
                                     3,
                                     report::SerialFirstTag,
                                     "Serial#",
                                     14,
                                     2};
    return layout;
}

const RecordLayout& detailRecordLayout() {
    // Up to 24 + 4 × 3 = 36 tags, with the same tails and first-tag report as the search record.
    static const RecordLayout layout{"ResDetailSearchProc",
                                     {"Serial#",    "Store#",        "StoreUrl",     "SellerID",      "BuyerID",
                                      "Type",       "GameName",      "ServerName",   "ItemType",      "Title",
                                      "Content",    "ImmediateType", "Step",         "ImageCount",    "Price",
                                      "CreateDate", "Confidence",    "TradeComType", "SellGameMoney", "PartitionUnit",
                                      "UnitPrice",  "RemainUnit",    "SmallestUnit", "ServerTime"},
                                     {"ServiceType", "ServiceTime", "ServiceStartDate", "ServiceStatus"},
                                     3,
                                     report::SerialFirstTag,
                                     "Serial#",
                                     14,
                                     2};
    return layout;
}

const net::TagValueLayout& favSearchLayout() {
    // Seven tags read in order; SearchNo is value 0, which ResFavSearchProc uses to number and end
    // the list.
    static const net::TagValueLayout layout(
        "ResFavSearchProc",
        {{"SearchNo"}, {"FavSearchNo"}, {"Type"}, {"ItemType"}, {"SearchTerm"}, {"GameName"}, {"ServerName"}},
        report::FavFirstTag);
    return layout;
}

const net::TagValueLayout& serviceTimeLayout() {
    static const net::TagValueLayout layout("ResServiceTimeProc",
                                            {{"ServiceType"}, {"GameName"}, {"ServerName"}, {"ServiceTime"}},
                                            report::ServiceTimeFirstTag);
    return layout;
}

const net::TagValueLayout& eventLayout() {
    // MarketClient's event handler rewrites this layout's wrong-first-tag text so that it names
    // <Search#> instead of <EventCount>.
    static const net::TagValueLayout layout("ResEventProc", {{"EventCount"}, {"TotalCount"}}, report::EventFirstTag);
    return layout;
}

const net::TagValueLayout& attachInfoLayout() {
    // The header's wrong first tag is a broken record like any other.
    static const net::TagValueLayout layout("RecvAttachInfo", {{"Attach1"}, {"Attach2"}, {"Attach3"}},
                                            code::UnclosedTag);
    return layout;
}

} // namespace brimlo::market

#pragma once

#include "net/error_sink.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::net {

// Longest tag name the reader compares; longer tags can never be expected
// ones and are absorbed into the pending value (or refused as a first tag).
inline constexpr std::size_t kMaxTagLength = 29;
// Bodies of this length or more are refused before any scanning.
inline constexpr std::size_t kMaxReplyBody = 1023;

struct TagSpec {
    std::string_view name;
    // A repeated tag may follow itself up to maxCount times; each occurrence
    // is one more value of the list.
    int maxCount = 1;
};

// How a handler reads its body: its name (the front of every failure text),
// its expected tags in order, the catalogue code for a wrong first tag, and
// how many leading tags must be present (the rest form an optional trailing
// group; -1 means all).
class TagValueLayout {
public:
    TagValueLayout(std::string_view handler, std::initializer_list<TagSpec> tags, int firstTagCode,
                   int requiredTags = -1);
    std::string_view handler() const { return m_handler; }
    const std::vector<TagSpec>& tags() const { return m_tags; }
    int firstTagCode() const { return m_firstTagCode; }
    int requiredTags() const { return m_required; }

private:
    std::string m_handler;
    std::vector<TagSpec> m_tags;
    int m_firstTagCode;
    int m_required;
};

// The values read from one body, as views into it. Valid while the body is.
class TagValues {
public:
    static constexpr int kMaxValues = 128;
    // Number of expected tags recognised.
    int recognised() const { return m_recognised; }
    // First (or only) value of expected tag i; empty when absent.
    std::string_view value(int tag) const;
    // All values of a repeated tag i, in order.
    int count(int tag) const;
    std::string_view value(int tag, int occurrence) const;

private:
    friend int readTagValueBody(const TagValueLayout&, std::string_view, ErrorSink&, TagValues&);
    void reset(std::size_t tagCount);
    void add(int tag, std::string_view v);
    struct Slot {
        std::uint16_t first = 0;
        std::uint16_t count = 0;
    };
    std::array<Slot, 64> m_slots{};
    std::array<std::string_view, kMaxValues> m_values{};
    int m_used = 0;
    int m_recognised = 0;
};

// Reads a tag-value body by the house rules. Returns 0, or the code it has
// already reported (2300, 2075, the first-tag code, 2077).
int readTagValueBody(const TagValueLayout& layout, std::string_view body, ErrorSink& errors, TagValues& out);

// The C library's decimal conversion on a bounded view: leading blanks and a
// sign accepted, stops at the first non-digit, no digits gives 0. Values out
// of the int range are clamped instead of overflowing.
int toInt(std::string_view text);

// Helpers for the failure texts handlers format themselves.
std::string printableTag(std::string_view tag);

} // namespace brimlo::net

/*
 * Parses the tag-value body format, <Tag1>value<Tag2>value..., against a fixed layout of expected
 * tags, storing each value as a view into the body. TagValueLayout clamps its tag list so the
 * reader can never index past the fixed tables of TagValues. readTagValueBody walks the body from
 * delimiter to delimiter, advancing only on the next expected tag or a repeat of the current one
 * and leaving any other tag inside the pending value. Each failure is reported to the ErrorSink
 * before its code is returned; toInt and printableTag serve the handlers that read the values.
 */
#include "net/tag_value_reader.h"
#include "base/codes.h"

#include "text/cp949.h"

#include <climits>
#include <cstring>

namespace brimlo::net {

TagValueLayout::TagValueLayout(std::string_view handler, std::initializer_list<TagSpec> tags, int firstTagCode,
                               int requiredTags)
    : m_handler(handler), m_tags(tags), m_firstTagCode(firstTagCode) {
    // Layouts are written by us, not received; still keep them inside the
    // value table so no layout can make the reader write past it.
    if (m_tags.size() > 64)
        m_tags.resize(64);
    // All tags share the 128 value entries. Once the summed maxCounts pass that, the tag that
    // crosses and every tag after it are cut to one value, since budget only falls.
    int budget = TagValues::kMaxValues;
    for (auto& t : m_tags) {
        if (t.maxCount < 1)
            t.maxCount = 1;
        budget -= t.maxCount;
        if (budget < 0)
            t.maxCount = 1;
    }
    int n = static_cast<int>(m_tags.size());
    // Out of range, including the default -1, means every tag is required.
    m_required = (requiredTags < 0 || requiredTags > n) ? n : requiredTags;
}

void TagValues::reset(std::size_t tagCount) {
    (void)tagCount;
    // Every slot is cleared whatever the layout, so counts from an earlier body never leak into
    // this one.
    m_slots.fill(Slot{});
    m_used = 0;
    m_recognised = 0;
}

void TagValues::add(int tag, std::string_view v) {
    // A tag beyond the 64 slots or a value beyond the 128 entries is dropped silently; readers
    // then see it as absent.
    if (tag < 0 || tag >= static_cast<int>(m_slots.size()) || m_used >= kMaxValues)
        return;
    Slot& s = m_slots[tag];
    if (s.count == 0)
        s.first = static_cast<std::uint16_t>(m_used);
    // Values of one tag are added consecutively, so first + count indexes them.
    m_values[m_used++] = v;
    ++s.count;
}

std::string_view TagValues::value(int tag) const {
    return value(tag, 0);
}

int TagValues::count(int tag) const {
    if (tag < 0 || tag >= static_cast<int>(m_slots.size()))
        return 0;
    return m_slots[tag].count;
}

std::string_view TagValues::value(int tag, int occurrence) const {
    if (occurrence < 0 || occurrence >= count(tag))
        return {};
    // Values sit in call order per tag; e.g. a tag with first 3 and count 2 has its values at
    // entries 3 and 4.
    return m_values[m_slots[tag].first + occurrence];
}

int toInt(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r')))
        ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
    }
    // v is held at INT_MAX + 1 while digits accumulate, which prevents overflow yet lets
    // "-2147483648" reach INT_MIN exactly; a positive 2147483648 or more ends as INT_MAX.
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    return static_cast<int>(v);
}

// Used only in failure texts: a NUL inside the tag would end the C string handed to the formatter,
// so it is shown as a blank.
std::string printableTag(std::string_view tag) {
    // The tag work area held 29 bytes; a longer tag is shown cut.
    if (tag.size() > kMaxTagLength)
        tag = tag.substr(0, kMaxTagLength);
    std::string s(tag);
    for (char& c : s)
        if (c == '\0')
            c = ' ';
    return s;
}

namespace {

int fail(ErrorSink& errors, int code, const std::string& cp949Text) {
    errors.SendError(code, cp949Text);
    return code;
}

} // namespace

int readTagValueBody(const TagValueLayout& layout, std::string_view body, ErrorSink& errors, TagValues& out) {
    const auto& tags = layout.tags();
    const int n = static_cast<int>(tags.size());
    const std::string handler(layout.handler());
    out.reset(tags.size());

    // Checked first, so an oversized body is refused without being scanned.
    if (body.size() > kMaxReplyBody) {
        // Refused unread: the catalogue text says enough.
        errors.SendError(code::BodyTooLong);
        return code::BodyTooLong;
    }
    // A layout with no tags can match nothing, so it is reported like an empty body, with a count
    // of 0.
    if (body.empty() || n == 0) {
        return fail(errors, code::UnclosedTag,
                    text::formatCp949("%s: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[%d], Delimiter=[%s]",
                                      handler.c_str(), 0, ""));
    }
    if (body[0] != '<') {
        return fail(errors, code::NoStartDelimiter,
                    text::formatCp949("%s: Start delimiter mismatch('<'). data[0]=[%02x]", handler.c_str(),
                                      static_cast<unsigned char>(body[0])));
    }

    const char* const data = body.data();
    const std::size_t len = body.size();
    int recognised = 0; // DelimiterCount
    int current = -1;   // tag whose value is pending
    std::size_t valueStart = 0;
    std::size_t tagStart = 0;
    std::size_t ltPos = 0;
    bool tagOpen = false;
    std::string_view lastTag;

    // Jump between the two delimiters with memchr: bodies are short, but
    // every cycle carries dozens of them.
    std::size_t pos = 0;
    // Each turn finds the nearest '<' and '>' from pos. A '<' first opens a tag, and a second '<'
    // before any '>' just moves the tag start; a '>' first closes the open tag, whose name is the
    // text between them.
    while (pos < len) {
        const void* lt = std::memchr(data + pos, '<', len - pos);
        const void* gt = std::memchr(data + pos, '>', len - pos);
        std::size_t ltAt = lt ? static_cast<const char*>(lt) - data : len;
        std::size_t gtAt = gt ? static_cast<const char*>(gt) - data : len;
        if (ltAt == len && gtAt == len)
            break;
        if (ltAt < gtAt) {
            tagOpen = true;
            tagStart = ltAt + 1;
            ltPos = ltAt;
            pos = ltAt + 1;
            continue;
        }
        pos = gtAt + 1;
        if (!tagOpen)
            continue; // a stray '>' is value text
        tagOpen = false;
        std::string_view tag(data + tagStart, gtAt - tagStart);
        lastTag = tag;

        // The first tag must be the layout's first; any other refuses the body under the layout's
        // own code.
        if (recognised == 0) {
            if (tag != tags[0].name) {
                return fail(errors, layout.firstTagCode(),
                            text::formatCp949("%s: <%.*s> delimiter mismatch. Delimiter=[%s]", handler.c_str(),
                                              static_cast<int>(tags[0].name.size()), tags[0].name.data(),
                                              printableTag(tag).c_str()));
            }
            recognised = 1;
            current = 0;
            valueStart = pos;
            // With one expected tag, everything after it, later tags included, is its value.
            if (n == 1) {
                out.add(0, body.substr(valueStart));
                out.m_recognised = 1;
                return 0;
            }
            continue;
        }

        const TagSpec& cur = tags[current];
        // A repeat of a list tag closes the pending value at the repeat's '<' and starts the next
        // value; too many repeats fail with the count so far.
        if (cur.maxCount > 1 && tag == cur.name) {
            if (out.count(current) + 1 >= cur.maxCount) {
                return fail(errors, code::UnclosedTag,
                            text::formatCp949("%s: Data의 delimiter 갯수가 넘었다. DelimiterCount=[%d], Delimiter=[%s]",
                                              handler.c_str(), recognised, printableTag(tag).c_str()));
            }
            out.add(current, body.substr(valueStart, ltPos - valueStart));
            valueStart = pos;
            continue;
        }
        // Only the next tag in order advances, and the closed value ends at its '<'. Reaching the
        // last tag ends the walk with the rest of the body as its value. Example: layout A,B,C on
        // "<A>1<X>2<B>3<C>4<D>" gives A = "1<X>2", B = "3", C = "4<D>".
        if (current + 1 < n && tag == tags[current + 1].name) {
            out.add(current, body.substr(valueStart, ltPos - valueStart));
            ++current;
            ++recognised;
            valueStart = pos;
            if (current == n - 1) {
                out.add(current, body.substr(valueStart));
                out.m_recognised = recognised;
                return 0;
            }
            continue;
        }
        // Not the next expected tag: it stays part of the pending value.
    }

    // The body ended before the last expected tag. Without an optional
    // group that is a failure; with one, ending right after the required
    // tags is the complete form.
    if (recognised == layout.requiredTags() && recognised > 0) {
        // Example: A,B,C with 2 required on "<A>1<B>2" gives A = "1", B = "2", C absent and
        // recognised 2.
        out.add(current, body.substr(valueStart));
        out.m_recognised = recognised;
        return 0;
    }
    // A '<' with no closing '>' before the end is reported with the text after it, cut to 29
    // bytes.
    if (tagOpen) {
        std::string_view open(data + tagStart, len - tagStart);
        return fail(errors, code::UnclosedTag,
                    text::formatCp949("%s: 마지막 까지 '>'가 나오지 않았다. DelimiterCount=[%d], Delimiter=[%s]",
                                      handler.c_str(), recognised, printableTag(open).c_str()));
    }
    // Otherwise too few expected tags came; the last tag seen, expected or not, is named.
    return fail(errors, code::UnclosedTag,
                text::formatCp949("%s: Data의 delimiter 갯수가 맞지않다. DelimiterCount=[%d], Delimiter=[%s]",
                                  handler.c_str(), recognised, printableTag(lastTag).c_str()));
}

} // namespace brimlo::net

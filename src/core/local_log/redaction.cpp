/*
 * Masks secrets in a log line in two passes. The first pass copies the text through and, at each
 * of the redacted tags, keeps the tag but replaces its value with the mark; it always takes the
 * earliest tag still ahead. The second pass replaces every literal occurrence of each given secret
 * that is long enough.
 */
#include "local_log/redaction.h"

namespace brimlo::local_log {

namespace {

void replaceAll(std::string& text, std::string_view secret) {
    if (secret.size() < kMinSecretLength)
        return;
    // The search resumes just past the inserted mark, so the mark itself is never searched again.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRedacted.size()))
        text.replace(at, secret.size(), kRedacted);
}

} // namespace

std::string redact(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The earliest redacted tag from here on.
        std::size_t tagAt = std::string_view::npos;
        std::size_t tagLen = 0;
        for (std::string_view tag : kRedactedTags) {
            // For each tag, the first '<' at or after pos that opens that exact tag is taken and
            // the scan stops there. The smallest position over all tags is kept.
            for (std::size_t at = text.find('<', pos); at != std::string_view::npos; at = text.find('<', at + 1)) {
                if (text.compare(at + 1, tag.size(), tag) == 0 && at + 1 + tag.size() < text.size() &&
                    text[at + 1 + tag.size()] == '>') {
                    if (at < tagAt) {
                        tagAt = at;
                        tagLen = tag.size() + 2;
                    }
                    break;
                }
            }
        }
        if (tagAt == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        const std::size_t valueAt = tagAt + tagLen;
        out.append(text.substr(pos, valueAt - pos));
        // A value ends at the next '<', so "<Pwd>abc<ID>x" becomes "<Pwd>***<ID>x".
        std::size_t end = text.find('<', valueAt);
        if (end == std::string_view::npos) {
            end = text.size();
            // The body was quoted inside "[...]": keep the bracket.
            if (end > valueAt && text.back() == ']')
                --end;
        }
        // An empty value, as in "<Pwd><ID>", gets no mark.
        if (end > valueAt)
            out.append(kRedacted);
        // The next round starts at the '<' that ended the value, or at the kept ']', so
        // "[<OTP>1234]" becomes "[<OTP>***]".
        pos = end;
    }
    for (const std::string& s : secrets)
        replaceAll(out, s);
    return out;
}

} // namespace brimlo::local_log

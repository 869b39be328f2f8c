#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimlo::local_log {

// Tags whose values never reach the local log: the member's password, the
// one-time token the login reply carries and a note's content.
inline constexpr std::string_view kRedactedTags[] = {"Pwd", "OTP", "Content"};
inline constexpr std::string_view kRedacted = "***";
// Shorter secrets are left to the tags: replacing every "1" of a text would
// leave nothing readable.
inline constexpr std::size_t kMinSecretLength = 4;

// `text` (CP949, possibly quoting a received body) with the value of every
// redacted tag, up to the next tag, and every occurrence of the given
// secrets replaced by "***". A value that runs to the end keeps the closing
// ']' of the quote around it.
std::string redact(std::string_view text, const std::vector<std::string>& secrets = {});

} // namespace brimlo::local_log

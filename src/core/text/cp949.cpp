/*
 * Converts text between UTF-8 and CP949 through iconv, keeping one converter per direction per
 * thread and resetting its state before each use. Empty or pure-ASCII input is returned as it is,
 * as is any input when the converter failed to open. Otherwise the text passes through a 1 KiB
 * buffer, with each byte that does not convert replaced by '?'.
 */
#include "text/cp949.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <iconv.h>
#include <vector>

namespace brimlo::text {
namespace {

// Opening a converter costs more than converting a message, and screens
// convert hundreds at a time: each thread keeps one converter per direction.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // In its initial state, whatever the last conversion left behind.
    iconv_t fresh() {
        // A call with null input returns the converter to its initial state, so a partial sequence
        // left by an earlier failed conversion cannot run into this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

bool isAscii(std::string_view in) {
    for (char c : in)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string convert(std::string_view in, Converter& converter) {
    std::string out;
    if (in.empty())
        return out;
    // Both encodings keep ASCII as it is.
    if (isAscii(in) || !converter.ok())
        return std::string(in);
    iconv_t cd = converter.fresh();
    out.reserve(in.size() * 2);
    char buf[1024];
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf, outPtr - buf);
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled; its bytes were appended above, so the loop
            // retries with an empty buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: replace one byte and go on.
            out.push_back('?');
            // Skips one byte per failure: a UTF-8 input cut after "\xEA\xB0" gives EINVAL, one '?'
            // and a skip, then "\xB0" alone gives EILSEQ and a second '?'.
            ++inPtr;
            --inLeft;
        }
    }
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    // The flush call writes any closing shift sequence the converter still holds.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buf, outPtr - buf);
    return out;
}

std::string vformat(const char* fmt, va_list ap) {
    va_list copy;
    // The sizing pass consumes its list, so it gets a copy and leaves `ap` for the real write.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), fmt, ap);
    s.resize(static_cast<size_t>(n));
    return s;
}

} // namespace

std::string toCp949(std::string_view utf8) {
    thread_local Converter converter("CP949", "UTF-8");
    return convert(utf8, converter);
}

std::string fromCp949(std::string_view cp949) {
    thread_local Converter converter("UTF-8", "CP949");
    return convert(cp949, converter);
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

std::string formatCp949(const char* utf8fmt, ...) {
    std::string fmt = toCp949(utf8fmt);
    va_list ap;
    va_start(ap, utf8fmt);
    std::string s = vformat(fmt.c_str(), ap);
    va_end(ap);
    return s;
}

std::string_view cutCp949(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte from 0x81 to 0xFE takes two bytes unless it is the last byte. With "A"
        // followed by a two-byte character and maxBytes 2, i reaches 1, then 1 + 2 > 2 stops the
        // loop, leaving "A".
        const std::size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return text.substr(0, i);
}

} // namespace brimlo::text

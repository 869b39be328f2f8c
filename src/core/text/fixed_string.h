#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace brimlo::text {

// A zero-terminated text field of N bytes, as the records on the wire and in
// the settings are laid out. Assigning a longer value cuts it to N - 1 bytes,
// so a server or a settings file can never write past the field.
template <std::size_t N> class FixedString {
public:
    static_assert(N >= 1);
    FixedString() { m_data.fill('\0'); }
    FixedString(std::string_view s) { assign(s); } // NOLINT: implicit on purpose

    void assign(std::string_view s) {
        std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
        // A zero byte inside a received value ends the text, as it would in
        // the fixed buffers.
        std::size_t zero = s.find('\0');
        if (zero != std::string_view::npos && zero < n)
            n = zero;
        if (n != 0) // an empty view may carry a null pointer
            std::memcpy(m_data.data(), s.data(), n);
        std::memset(m_data.data() + n, 0, N - n);
    }
    FixedString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    void clear() { m_data.fill('\0'); }

    std::string_view view() const { return std::string_view(m_data.data(), std::strlen(m_data.data())); }
    std::string str() const { return std::string(view()); }
    const char* c_str() const { return m_data.data(); }
    bool empty() const { return m_data[0] == '\0'; }
    std::size_t size() const { return view().size(); }
    static constexpr std::size_t capacity() { return N; }

    friend bool operator==(const FixedString& a, const FixedString& b) { return a.view() == b.view(); }
    friend bool operator==(const FixedString& a, std::string_view b) { return a.view() == b; }

private:
    std::array<char, N> m_data;
};

} // namespace brimlo::text

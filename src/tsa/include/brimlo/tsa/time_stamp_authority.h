#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace brimlo::tsa {

// An RFC 3161 time-stamp authority speaking the RFC's TCP transport (4-byte big-endian length of
// flag and message; 0x00 request, 0x05 final response, 0x06 error text). On its first start it
// creates its own CA and time-stamping certificate in the data folder and reuses them afterwards.
class TimeStampAuthority {
public:
    // Loads or creates the credentials in dataDir, listens on bindAddress:port (0 picks a free
    // port) and serves every connection in a thread of its own. nullptr and *error on failure.
    static std::unique_ptr<TimeStampAuthority> start(const std::string& dataDir, const std::string& bindAddress,
                                                     uint16_t port, std::string* error);
    ~TimeStampAuthority();
    TimeStampAuthority(const TimeStampAuthority&) = delete;
    TimeStampAuthority& operator=(const TimeStampAuthority&) = delete;

    uint16_t port() const;
    std::string caCertPath() const;
    std::string tsaCertPath() const;
    // Stops listening, ends open connections and waits for their threads. Called by the destructor.
    void stop();
    // Serves requests on one connected socket until the peer closes it or sends something
    // broken; the socket stays open. 0 after a clean end, -1 otherwise.
    int serveConnection(int fd);

    struct Impl;

private:
    explicit TimeStampAuthority(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The policy under which the authority issues its tokens (an OID under the UUID arc 2.25).
inline constexpr const char* kPolicyOid = "2.25.113187865974050762653164892441115780789";

} // namespace brimlo::tsa

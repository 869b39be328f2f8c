#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::sim {

// The largest frame a client can build (one 4096-byte buffer); anything
// longer is refused before its body is read.
inline constexpr std::size_t kMaxFrame = 4096;
inline constexpr std::size_t kMinFrame = 10;

// Reads a request body written with one format string of expected tags:
// the value of each tag runs to the opening of the next expected tag, the
// last one to the end of the body. Nothing when a tag is missing or the
// order is wrong.
std::optional<std::vector<std::string>> parseRequest(std::string_view body,
                                                     std::initializer_list<std::string_view> tags);

struct FrameRead {
    enum Status { Ok, Closed, TimedOut, Malformed } status = Closed;
    int type = 0;
    std::string body;
    int code = 0;       // for Malformed: the code the error reply carries
    std::string reason; // for Malformed: what was wrong
};

// Reads one frame from a connected socket, checking the version bytes, the
// declared length (10 to 4096) and the end mark.
FrameRead readFrame(int fd);

// The largest picture a registration may carry.
inline constexpr std::size_t kMaxPictureBytes = 1048575;

// What follows a registration request on its connection when it has
// pictures: the header "%04d<Attach1>%s<Attach2>%s<Attach3>%s" and five 0xFF
// (the length being the text's plus 9), then each announced picture in
// chunks "%04d" (bytes plus 9, 9 to 4096), the bytes, five 0xEE or, after
// the picture's last chunk, five 0xFF. These are no frames: the length is
// four ASCII digits.
struct AttachmentRead {
    enum Status { Ok, TimedOut, Malformed } status = Ok;
    std::array<std::string, 3> extensions; // as announced; empty: no picture in that place
    std::array<std::string, 3> pictures;   // the bytes of each announced picture
    std::string reason;                    // for Malformed: what was wrong (Korean, for the error reply)
    int announced() const;                 // how many places announce a picture
};

// Reads the block. A picture may run past kMaxPictureBytes (the request is
// then refused for it), but no further than a few times that: such a stream
// is malformed.
AttachmentRead readAttachments(int fd);

// Reads and drops whatever the peer still sends until it pauses, so that a
// refusal sent in the middle of its stream reaches it instead of a reset.
void drainPending(int fd);

// Writes all bytes; false when the peer is gone.
bool sendAll(int fd, std::string_view bytes);

// Cuts CP949 text to at most `limit` bytes without splitting a character.
void cutCp949(std::string& text, std::size_t limit);

// An error reply frame (0xF1): "<UserID>%s<Code>%d<ErrorDate>%s<Desc>%s"
// with a UTF-8 description converted to CP949; userId is CP949 already.
std::string errorReply(std::string_view cp949UserId, int code, std::string_view utf8Desc);

} // namespace brimlo::sim

#pragma once

#include "business/business_exchange.h"
#include "market/registration_form.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Sending a registration: the request frame, then on the same connection the
// pictures' header and the pictures in chunks, then the one reply.
namespace brimlo::market {

// A picture of this size or more is refused.
inline constexpr std::uintmax_t kMaxPictureBytes = 1048576;
// The most picture bytes in one chunk.
inline constexpr std::size_t kPictureChunkBytes = 4087;

inline constexpr const char* kPictureReadError = "파일 읽기 오류 입니다. 다시 선택해 주세요";
inline constexpr const char* kPictureTooLarge =
    "파일 사이즈가 너무 큽니다.\r\n1 MByte 이하의 이미지만 등록 가능합니다.";
inline constexpr const char* kNotAPicture = "GIF 또는 JPG 그림 파일이 아닙니다. 다시 선택해 주세요";
inline constexpr const char* kRegistered = "물품등록에 성공했습니다.";
inline constexpr const char* kRegistrationFailed = "물품등록에 실패했습니다.\r\n확인 후 다시해주세요";

enum class PictureCheck { Ok, Unreadable, TooLarge, NotAPicture };

// Whether a file may go with a registration: readable, below the size
// limit, and a GIF or JPEG by its first bytes whatever its name says. The
// bytes read, when asked for, are exactly what will be sent.
PictureCheck checkPicture(const std::filesystem::path& path, std::string* bytes = nullptr);
// The message for a refused picture; null for Ok.
const char* pictureMessage(PictureCheck check);

// The extension the header announces: what follows the last '.' of the
// file's name (not of the whole path), without the dot; empty without one.
std::string pictureExtension(const std::string& path);

// "%04d<Attach1>%s<Attach2>%s<Attach3>%s" and five 0xFF, the length being
// the text's plus 9; empty when no picture goes.
std::string attachmentHeader(const std::array<std::string, 3>& paths);
// One picture as it goes on the wire: chunks of at most 4087 bytes, each
// "%04d" (its length plus 9), the bytes, then five 0xEE, or five 0xFF after
// the last.
std::string pictureChunks(const std::string& bytes);

// `BusinessSendAutoRegData`: every picture is checked before anything is
// sent (one that changed since it was chosen: PictureUnreadable, nothing
// sent), then the request (type '1') with its pictures, then the reply.
// 0, or the failure (already reported and told on the status line as the
// Business channel does).
int BusinessSendAutoRegData(business::BusinessExchange& exchange, const std::string& body, const std::string& path1,
                            const std::string& path2, const std::string& path3);

// The register button: validation (first fault told and focused), the
// pictures, the sending, then the outcome's message box. After a failure
// with premium still checked, `queryWaitingTime` is asked again with the
// band's service type. Returns 0 after a registration, -1 when the form
// stopped it, else the sending's failure.
int registerItem(RegistrationForm& form, RegistrationFormPort& port, business::BusinessExchange& exchange,
                 const MemberValues& member, const ServiceRates& rates, const Balances& balances,
                 const std::function<void(const char* serviceType)>& queryWaitingTime);

} // namespace brimlo::market

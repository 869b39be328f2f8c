/*
 * Checks how registration data and its pictures travel to the market server, using a scripted fake
 * server that reads what the client writes. Pictures are written to a temporary folder, their
 * paths go into the item values, and the fake connection reads the request frame, then the
 * attachment blocks, and only then sends the 0x99 reply. The readAttachments and readBlock helpers
 * take the attachment stream apart so each test can compare header text, picture bytes and chunk
 * sizes. Other tests check that picture and form checks reject bad input before any connection is
 * accepted.
 */
#include "base/codes.h"
#include "core/business/business_fixture.h"
#include "market/registration_sender.h"
#include "market_fakes.h"
#include "support/temp_dir.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace brimlo::market {
namespace {

using test::FakeConn;
using test::wireFrame;
namespace fs = std::filesystem;

// A GIF or JPEG of exactly `size` bytes: its signature, then filler.
std::string picture(std::size_t size, bool gif = true) {
    // The GIF signature is six bytes and the JPEG one four, so for JPEG bytes 4 and 5 stay 'p' and
    // the filler starts at index 6 for both.
    std::string bytes = gif ? std::string("GIF89a") : std::string("\xFF\xD8\xFF\xE0", 4);
    bytes.resize(size, 'p');
    // Varying letters rather than one repeated byte let a misplaced or dropped chunk show up as a
    // content mismatch; index 6 gives 'a' + 6 % 26 = 'g'.
    for (std::size_t i = 6; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// What the server read after the request frame, as the wire lays it out:
// the header's text and each picture's bytes, with the marks checked.
struct Attachments {
    std::string header;
    std::vector<std::string> pictures;
    // Payload length of each picture block in order of reading, so the splitting rule can be
    // checked.
    std::vector<std::size_t> chunkSizes;
    bool wellFormed = true;
};

// Reads "%04d" + rest, where the four digits count everything.
std::string readBlock(FakeConn& c, std::string& marks) {
    const std::string digits = c.read(4);
    // A short or non-numeric length yields an empty block and leaves marks unchanged from the
    // previous block.
    if (digits.size() != 4 || digits.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const int total = std::stoi(digits);
    // The count includes its own four digits: a full picture block of 4096 reads 4092 more bytes,
    // 4087 of payload and five marks.
    const std::string rest = c.read(static_cast<std::size_t>(total - 4));
    marks = rest.substr(rest.size() - 5);
    return rest.substr(0, rest.size() - 5);
}

Attachments readAttachments(FakeConn& c, int pictures) {
    Attachments a;
    std::string marks;
    a.header = readBlock(c, marks);
    // The header block counts as well formed only if it closes with five 0xFF bytes.
    a.wellFormed = marks == std::string(5, '\xFF');
    for (int i = 0; i < pictures; ++i) {
        std::string bytes;
        for (;;) {
            const std::string chunk = readBlock(c, marks);
            a.chunkSizes.push_back(chunk.size());
            bytes += chunk;
            // Five 0xFF bytes end the current picture; five 0xEE bytes mean more chunks of the
            // same picture follow.
            if (marks == std::string(5, '\xFF'))
                break;
            // Any other marks stop reading this picture and flag the stream, so a wrong stream
            // fails the wellFormed expectation instead of looping.
            if (marks != std::string(5, '\xEE')) {
                a.wellFormed = false;
                break;
            }
        }
        a.pictures.push_back(bytes);
    }
    return a;
}

using FormPort = test::FakeFormPort;

class Sender : public ::testing::Test {
protected:
    // Each test sets this again on the fixture's rig; tests that build their own rig must set it
    // themselves.
    Sender() { rig.config.connectCount = 1; }
    ItemValues item() {
        ItemValues v;
        v.game = "리니지";
        v.server = "바츠";
        v.title = "집행검";
        v.price = "2,000";
        v.description = "설명";
        return v;
    }
    std::string write(const std::string& name, const std::string& bytes) {
        test::writeFile(dir / name, bytes);
        return (dir / name).string();
    }
    test::BusinessRig rig;
    test::TempDir dir;
    FormPort port;
};

TEST_F(Sender, PicturesGoInChunksAfterTheRequestAndBeforeTheReply) {
    const std::string a = picture(4087), b = picture(4088, false);
    // The dotted name checks that only the part after the last dot is the extension, with its case
    // kept.
    const std::string pathA = write("a.b.GIF", a), pathC = write("c.jpeg", b);
    Attachments got;
    std::string request;
    rig.server.next([&](FakeConn& c) {
        request = c.readFrame();
        got = readAttachments(c, 2);
        // The reply is sent only after both pictures are read, so success shows the client
        // finished the attachments before waiting for it.
        c.send(wireFrame(0x99, "<BusinessCode>7<Serial#>501"));
        c.readAll();
    });
    ItemValues v = item();
    // An empty middle path still takes a header slot but sends no picture block.
    v.images = {pathA, "", pathC};
    const std::string body = registrationBody({"OTP", "kim", ""}, v, nullptr);
    EXPECT_EQ(BusinessSendAutoRegData(rig.exchange, body, pathA, "", pathC), 0);
    ASSERT_TRUE(rig.server.waitFinished(1));
    EXPECT_EQ(request, wireFrame(0x31, body));
    EXPECT_TRUE(got.wellFormed);
    EXPECT_EQ(got.header, "<Attach1>GIF<Attach2><Attach3>jpeg");
    ASSERT_EQ(got.pictures.size(), 2u);
    EXPECT_EQ(got.pictures[0], a);
    EXPECT_EQ(got.pictures[1], b);
    // Picture a of 4087 bytes fits one chunk; picture b of 4088 bytes needs 4087 plus 1, so a
    // chunk holds at most 4087 payload bytes.
    EXPECT_EQ(got.chunkSizes, (std::vector<std::size_t>{4087, 4087, 1}));
    // The status label text ends with a space, unlike the message box text in
    // RegisterItemOutcomes.
    EXPECT_EQ(rig.label.text, "물품등록에 성공했습니다. ");
}

TEST_F(Sender, WithoutPicturesNothingFollowsTheRequest) {
    rig.server.next([](FakeConn& c) {
        c.readFrame();
        c.send(wireFrame(0x99, "<BusinessCode>7<Serial#>501"));
        c.readAll();
    });
    const std::string body = registrationBody({"OTP", "kim", ""}, item(), nullptr);
    EXPECT_EQ(BusinessSendAutoRegData(rig.exchange, body, "", "", ""), 0);
    ASSERT_TRUE(rig.server.waitFinished(1));
    // The transcript is everything the server read, so any attachment header sent with no pictures
    // would make it longer than the frame.
    EXPECT_EQ(rig.server.transcripts()[0], wireFrame(0x31, body)) << "not one byte more";
}

TEST_F(Sender, APictureChangedAfterItsChoiceSendsNothing) {
    const std::string path = write("a.gif", picture(100));
    // The path existed when it was written and is gone by the send, standing for a picture removed
    // after it was chosen.
    fs::remove(path);
    const std::string renamed = write("b.jpg", "just text, not a picture");
    const std::string body = registrationBody({"OTP", "kim", ""}, item(), nullptr);
    EXPECT_EQ(BusinessSendAutoRegData(rig.exchange, body, path, "", ""), brimlo::code::PictureUnreadable);
    // Text with a picture's extension gives the same code as a missing file.
    EXPECT_EQ(BusinessSendAutoRegData(rig.exchange, body, "", renamed, ""), brimlo::code::PictureUnreadable);
    // Zero accepted connections shows the pictures are checked before connecting.
    EXPECT_EQ(rig.server.accepted(), 0) << "not even a connection";
}

TEST_F(Sender, PictureChecksBySizeSignatureAndName) {
    const struct {
        const char* name;
        std::string bytes;
        PictureCheck result;
    } cases[] = {
        {"below.gif", picture(1048575), PictureCheck::Ok},
        {"limit.gif", picture(1048576), PictureCheck::TooLarge},
        {"photo.JPG", picture(5000, false), PictureCheck::Ok},
        {"renamed.gif", std::string("%PDF-1.4 ..."), PictureCheck::NotAPicture},
        {"empty.jpg", std::string(), PictureCheck::NotAPicture},
    };
    // Exactly 1048576 bytes is TooLarge while one byte less is Ok, so the limit is strictly below
    // one mebibyte; case in the extension does not matter.
    for (const auto& c : cases)
        EXPECT_EQ(checkPicture(write(c.name, c.bytes)), c.result) << c.name;
    EXPECT_EQ(checkPicture(dir / "missing.gif"), PictureCheck::Unreadable);
    EXPECT_EQ(checkPicture(dir.path()), PictureCheck::Unreadable) << "a folder";
    EXPECT_STREQ(pictureMessage(PictureCheck::TooLarge),
                 "파일 사이즈가 너무 큽니다.\r\n1 MByte 이하의 이미지만 등록 가능합니다.");
    EXPECT_STREQ(pictureMessage(PictureCheck::Unreadable), "파일 읽기 오류 입니다. 다시 선택해 주세요");
    // The extension is the file name's, never a folder's.
    EXPECT_EQ(pictureExtension("/home/a.b/pic"), "");
    EXPECT_EQ(pictureExtension("/home/a.b/pic.Jpg"), "Jpg");
}

// The register button from the form to the message box.
TEST_F(Sender, RegisterItemOutcomes) {
    struct Case {
        const char* name;
        test::FakeServer::Script script; // null: no server answers
        int result;
        std::vector<std::string> boxes;
        std::string status;
        bool reset;
        std::vector<std::string> waits;
    };
    const std::vector<Case> cases = {
        {"registered",
         [](FakeConn& c) {
             c.readFrame();
             c.send(wireFrame(0x99, "<BusinessCode>7<Serial#>501"));
             c.readAll();
         },
         0,
         {"물품등록에 성공했습니다."},
         "물품등록에 성공했습니다. ",
         true,
         {}},
        {"refused: rez short",
         [](FakeConn& c) {
             c.readFrame();
             c.send(wireFrame(0xF1, "<UserID>kim<Code>3004<ErrorDate>20261213<Desc>rez"));
             c.readAll();
         },
         9999,
         {"물품등록에 실패했습니다.\r\n확인 후 다시해주세요"},
         "",
         false,
         {"M2"}},
        {"no server",
         nullptr,
         1001,
         {"물품등록에 실패했습니다.\r\n확인 후 다시해주세요"},
         "물품등록에 실패했습니다. 잠시후 다시 등록해 주세요",
         false,
         {"M2"}},
    };
    for (const Case& c : cases) {
        test::BusinessRig r;
        // Each case uses its own rig, so the fixture's setting does not reach it.
        r.config.connectCount = 1;
        if (c.script)
            r.server.next(c.script);
        else
            r.config.agentPort = test::unusedPort();
        FormPort p;
        RegistrationForm form(p);
        form.item() = item();
        form.services().premium = true;
        form.services().premiumRank = 1;
        std::vector<std::string> waits;
        // Premium is turned on with rank 1 so that a failure records the service type "M2" through
        // the wait callback while a success records none.
        EXPECT_EQ(registerItem(form, p, r.exchange, {"OTP", "kim", ""}, {10, 10, 10, 10, 10, 10}, {1000, 0},
                               [&waits](const char* type) { waits.emplace_back(type); }),
                  c.result)
            << c.name;
        EXPECT_EQ(p.boxes, c.boxes) << c.name;
        EXPECT_EQ(r.label.text, c.status) << c.name;
        // Only a successful registration clears the form, seen through the now empty title.
        EXPECT_EQ(form.item().title.empty(), c.reset) << c.name;
        EXPECT_EQ(waits, c.waits) << c.name;
    }
}

TEST_F(Sender, RegisterItemStopsAtTheFormOrAPictureBeforeConnecting) {
    RegistrationForm form(port);
    form.item() = item();
    // A price that is not a multiple of 100 stops at the form check with -1 and a message box.
    form.item().price = "2050";
    EXPECT_EQ(registerItem(form, port, rig.exchange, {}, {}, {}, nullptr), -1);
    EXPECT_EQ(port.boxes.back(), "판매가격을 100원 단위로 입력하세요.");
    // Commas are accepted as thousands separators, so this price gets past the form and the third
    // picture is checked next.
    form.item().price = "2,100";
    form.item().images[2] = write("big.gif", picture(1048576));
    EXPECT_EQ(registerItem(form, port, rig.exchange, {}, {}, {}, nullptr), -1);
    EXPECT_EQ(port.boxes.back(), "파일 사이즈가 너무 큽니다.\r\n1 MByte 이하의 이미지만 등록 가능합니다.");
    // The failing picture's field gets the focus, here the third image.
    EXPECT_EQ(port.focused.back(), Field::Image3);
    EXPECT_EQ(rig.server.accepted(), 0);
}

} // namespace
} // namespace brimlo::market

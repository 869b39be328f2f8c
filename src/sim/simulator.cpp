#include "simulator.h"

#include "evidence_receiver.h"
#include "net/message_io.h"
#include "wire.h"

#include <evidence/evidence.h>

#include <filesystem>

#ifdef BRIMLO_SIM_WITH_TSA
#include "brimlo/tsa/time_stamp_authority.h"
#endif

namespace brimlo::sim {

std::unique_ptr<Simulator> Simulator::start(Scenario scenario, const SimOptions& options, std::string* error) {
    std::unique_ptr<Simulator> s(new Simulator());
    if (!options.requiredVersion.empty())
        scenario.requiredVersion = options.requiredVersion;
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    s->m_dataDir = options.dataDir;
    s->m_dropUploads = options.dropUploads;
    if (ec) {
        if (error)
            *error = "cannot create data folder " + options.dataDir + ": " + ec.message();
        return nullptr;
    }
    if (!options.journalPath.empty() && !s->m_journal.open(options.journalPath, error))
        return nullptr;
    s->m_market = std::make_unique<Marketplace>(std::move(scenario), s->m_journal);
    s->m_market->setEvidenceLookup([dataDir = options.dataDir](const std::string& cp949User, int serial) {
        // Failed uploads leave no folder, so any recording folder here is
        // an accepted one.
        std::error_code ec;
        const std::filesystem::path trade =
            std::filesystem::path(dataDir) / "evidence" / folderNameFor(cp949User) / std::to_string(serial);
        for (std::filesystem::directory_iterator it(trade, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec))
                return true;
        return false;
    });

    if (options.agentPort >= 0) {
        s->m_agent = FrameServer::start(
            options.bindAddress, options.agentPort,
            [raw = s.get()](int fd, std::uint64_t c) { raw->serveAgent(fd, c); }, error);
        if (!s->m_agent)
            return nullptr;
    }
    if (options.evidencePort >= 0) {
        s->m_evidence = FrameServer::start(
            options.bindAddress, options.evidencePort,
            [raw = s.get()](int fd, std::uint64_t c) { raw->serveEvidence(fd, c); }, error);
        if (!s->m_evidence)
            return nullptr;
    }
#ifdef BRIMLO_SIM_WITH_TSA
    if (options.tsaPort >= 0) {
        std::string tsaError;
        auto tsa = tsa::TimeStampAuthority::start(options.dataDir + "/tsa", options.bindAddress,
                                                  static_cast<uint16_t>(options.tsaPort), &tsaError);
        if (!tsa) {
            if (error)
                *error = "time-stamp authority: " + tsaError;
            return nullptr;
        }
        s->m_tsaPort = tsa->port();
        // Tokens of our own authority are checked down to its CA, so an
        // upload with a forged or foreign time stamp is refused.
        if (QSF_TSP_SetTrustAnchors(tsa->caCertPath().c_str()) == QSF_OK) {
            s->m_verifyOption = 1;
            s->m_trustSet = true;
        }
        s->m_tsa = std::shared_ptr<tsa::TimeStampAuthority>(std::move(tsa));
    }
#endif
    if (options.httpPort >= 0) {
        s->m_web = WebSite::start(*s->m_market, options.bindAddress, options.httpPort, error, &s->m_journal,
                                  options.webDownFile);
        if (!s->m_web)
            return nullptr;
    }

    Endpoints e;
    // A server bound to every interface is reached by clients on this
    // machine through loopback; the scenario may name another address.
    e.address = options.bindAddress == "0.0.0.0" ? "127.0.0.1" : options.bindAddress;
    e.agentPort = s->agentPort() > 0 ? s->agentPort() : options.agentPort;
    e.evidencePort = s->evidencePort() > 0 ? s->evidencePort() : options.evidencePort;
    e.tsaPort = s->m_tsaPort > 0 ? s->m_tsaPort : options.tsaPort;
    s->m_market->setEndpoints(e);
    return s;
}

Simulator::~Simulator() {
    stop();
}

void Simulator::stop() {
    if (m_web)
        m_web->stop();
    if (m_agent)
        m_agent->stop();
    if (m_evidence)
        m_evidence->stop();
    m_tsa.reset();
    if (m_trustSet) {
        QSF_TSP_SetTrustAnchors(nullptr);
        m_trustSet = false;
    }
}

namespace {

// Serves frames on one connection until the client closes it; a frame that
// cannot be taken is answered with an error reply and ends the connection.
// Reads the next frame and journals it. False when the connection is to
// end: closed, silent past the time-out, or sent something that is no frame
// (that is answered with an error reply first).
bool takeFrame(int fd, std::uint64_t connection, Journal& journal, const char* defaultChannel, FrameRead& f) {
    f = readFrame(fd);
    if (f.status == FrameRead::Closed)
        return false;
    if (f.status == FrameRead::TimedOut) {
        journal.rejected(connection, defaultChannel, 1002, "no frame within the receive time-out");
        return false;
    }
    if (f.status == FrameRead::Malformed) {
        journal.rejected(connection, defaultChannel, f.code, f.reason);
        sendAll(fd, errorReply("", f.code, "요청 프레임 오류: " + f.reason));
        return false;
    }
    const char* channel = defaultChannel;
    if (std::string_view(defaultChannel) == "agent" && !Marketplace::isAgentType(f.type))
        channel = "business";
    if (f.type == 0xF1)
        journal.errorReport(connection, channel, f.body);
    else
        journal.frame(connection, channel, f.type, f.body);
    return true;
}

bool sendReplies(int fd, const std::vector<std::string>& replies) {
    for (const std::string& reply : replies)
        if (!sendAll(fd, reply))
            return false;
    return true;
}

} // namespace

void Simulator::serveAgent(int fd, std::uint64_t connection) {
    FrameRead f;
    while (takeFrame(fd, connection, m_journal, "agent", f)) {
        if (f.type == net::msg::AutoReg) {
            if (!serveRegistration(fd, connection, f.body))
                return;
            continue;
        }
        if (!sendReplies(fd, m_market->answer(connection, f.type, f.body)))
            return;
    }
}

bool Simulator::serveRegistration(int fd, std::uint64_t connection, const std::string& body) {
    AttachmentRead block;
    if (Marketplace::attachmentsFollow(body)) {
        // Read off the socket outside the marketplace's lock: other
        // connections go on while the pictures arrive.
        block = readAttachments(fd);
        if (block.status != AttachmentRead::Ok) {
            m_journal.rejected(connection, "business", 2012, block.reason);
            // The stream is out of step: the client hears why, then the
            // connection ends.
            if (block.status == AttachmentRead::Malformed)
                drainPending(fd);
            sendAll(fd, errorReply("", 2012, "첨부 블록 오류: " + block.reason));
            return false;
        }
    }
    return sendReplies(fd, m_market->answerRegistration(connection, body, block));
}

void Simulator::serveEvidence(int fd, std::uint64_t connection) {
    FrameRead f;
    while (takeFrame(fd, connection, m_journal, "evidence", f)) {
        std::optional<EvidenceTicket> ticket;
        if (!sendReplies(fd, m_market->answerEvidence(connection, f.type, f.body, &ticket)))
            return;
        if (!ticket)
            continue;
        if (m_dropUploads > 0 && m_dropUploads.fetch_sub(1) > 0) {
            m_journal.note(connection, "evidence", "evidence-dropped",
                           {{"member", ticket->user}, {"serial", ticket->serial}});
            return;
        }
        // The acknowledged request is followed by the evidence file as a
        // raw stream, which the evidence library reads off the socket.
        ReceivedEvidence got = receiveEvidence(fd, *ticket, m_dataDir, m_verifyOption);
        nlohmann::json data = {{"member", ticket->user},
                               {"serial", ticket->serial},
                               {"result", got.code},
                               {"verifyOption", m_verifyOption}};
        if (got.code != 0) {
            data["reason"] = got.reason;
            m_journal.note(connection, "evidence", "evidence-refused", data);
            // The stream is out of step now; the client gets the reason and
            // the connection ends.
            sendAll(fd, errorReply(ticket->cp949User, got.code, "증거 파일을 받지 못했습니다: " + got.reason));
            return;
        }
        data["dir"] = got.dir.string();
        data["files"] = got.files;
        data["sealTime"] = got.sealTime;
        m_journal.note(connection, "evidence", "evidence-received", data);
        if (!sendAll(fd, net::buildFrame(0x64, "<EvidenceOK>")))
            return;
    }
}

} // namespace brimlo::sim

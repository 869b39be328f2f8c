// brimlo-tsa: the time-stamp authority as a program of its own.
#include "brimlo/tsa/time_stamp_authority.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage() {
    std::fprintf(stderr, "usage: brimlo-tsa [--port N] [--bind ADDRESS] [--data-dir DIR]\n"
                         "  --port      TCP port, 0 for any free one (default 8230)\n"
                         "  --bind      IPv4 address to listen on (default 127.0.0.1)\n"
                         "  --data-dir  folder of the CA and signing certificate\n"
                         "              (default $XDG_DATA_HOME/Brimlo/tsa)\n");
}

// An empty variable counts as unset, so XDG_DATA_HOME="" falls through to HOME; with neither set,
// the folder is relative to the working directory.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/Brimlo/tsa";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.local/share/Brimlo/tsa";
    return "brimlo-tsa-data";
}

} // namespace

int main(int argc, char** argv) {
    long port = 8230;
    std::string bind = "127.0.0.1";
    std::string dataDir = defaultDataDir();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that needs a value but comes last falls to the final else branch, which prints
        // usage and exits with 2.
        if ((arg == "--port" || arg == "--bind" || arg == "--data-dir") && i + 1 < argc) {
            std::string value = argv[++i];
            if (arg == "--port") {
                char* end = nullptr;
                // strtol must consume the whole text: "80x" stops at 'x' and "" leaves end at the
                // start, and both are refused. 65536 fails the range check, so the later cast to
                // uint16_t cannot wrap.
                port = std::strtol(value.c_str(), &end, 10);
                if (end == value.c_str() || *end != '\0' || port < 0 || port > 65535) {
                    std::fprintf(stderr, "brimlo-tsa: bad port %s\n", value.c_str());
                    return 2;
                }
            } else if (arg == "--bind") {
                bind = value;
            } else {
                dataDir = value;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }

    // Block the stop signals before any thread starts so that only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Ignoring SIGPIPE keeps a write to a closed socket or pipe from ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto tsa = brimlo::tsa::TimeStampAuthority::start(dataDir, bind, static_cast<uint16_t>(port), &error);
    if (!tsa) {
        std::fprintf(stderr, "brimlo-tsa: %s\n", error.c_str());
        return 1;
    }
    std::printf("brimlo-tsa listening on %s:%u\nCA certificate: %s\n", bind.c_str(), tsa->port(),
                tsa->caCertPath().c_str());
    std::fflush(stdout);
    int sig = 0;
    // The authority's threads inherit the blocked mask, so only this call receives SIGINT or
    // SIGTERM. stop then ends open connections and waits for their threads before main returns.
    sigwait(&signals, &sig);
    tsa->stop();
    return 0;
}

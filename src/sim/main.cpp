// brimlo-sim: the simulated Velmora servers for the demo and the end-to-end tests.
#include "demo_scenario.h"
#include "scenario.h"
#include "simulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Prints the option summary; --help sends it to stdout and usage errors send it to stderr.
void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: brimlo-sim [--scenario FILE] [options]\n"
                 "  --scenario FILE        scenario (JSON) with members, trades, messages, ...\n"
                 "                         (default: the demo scenario built into this program)\n"
                 "  --bind ADDRESS         IPv4 address to listen on (default 127.0.0.1)\n"
                 "  --agent-port N         Agent and Business port (default 9290)\n"
                 "  --evidence-port N      Evidence port (default 9291)\n"
                 "  --tsa-port N           time-stamp authority port (default 8230)\n"
                 "  --http-port N          web site port (default 8080)\n"
                 "                         ports: 0 picks a free one, 'off' leaves the service out\n"
                 "  --data-dir DIR         where received files and the authority's keys go (default sim-data)\n"
                 "  --journal FILE         one JSON line per received frame and error report\n"
                 "  --web-down-file FILE   the web site stops listening while FILE exists\n"
                 "  --drop-uploads N       cut off the next N evidence uploads after acknowledging them\n"
                 "  --required-version V   client version accepted at login (default: the scenario's, 0201)\n"
                 "  --cycle-time MS        cycle time announced to clients, 1000..3600000 (default: the scenario's)\n"
                 "  --write-catalogue DIR  write the scenario's game and server catalogue into DIR as the updater\n"
                 "                         delivers it (TempAllGameList.lst, TempAllGameServerList.lst) and exit\n");
}

// "off" is stored as -1 so the simulator leaves that service out; 0 is valid and asks for a free
// port. For example "80x" stops strtol at 'x', so *end is not '\0' and the port is refused.
bool parsePort(const std::string& text, int& out) {
    if (text == "off") {
        out = -1;
        return true;
    }
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // text.empty() must be checked as well, because strtol on "" leaves end at the terminator and
    // returns 0.
    if (text.empty() || *end != '\0' || v < 0 || v > 65535)
        return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace brimlo::sim;
    SimOptions options;
    std::string scenarioPath;
    bool scenarioGiven = false;
    long cycleTime = 0;
    std::string catalogueDir;
    // Every option except --help takes a value, so an option in last place without one is a usage
    // error.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            usage(stderr);
            return 2;
        }
        // The index is advanced past the value, so the loop resumes at the next option name.
        std::string value = argv[++i];
        bool ok = true;
        if (arg == "--scenario") {
            scenarioPath = value;
            scenarioGiven = true;
        } else if (arg == "--bind")
            options.bindAddress = value;
        else if (arg == "--agent-port")
            ok = parsePort(value, options.agentPort);
        else if (arg == "--evidence-port")
            ok = parsePort(value, options.evidencePort);
        else if (arg == "--tsa-port")
            ok = parsePort(value, options.tsaPort);
        else if (arg == "--http-port")
            ok = parsePort(value, options.httpPort);
        else if (arg == "--data-dir")
            options.dataDir = value;
        else if (arg == "--journal")
            options.journalPath = value;
        else if (arg == "--web-down-file")
            options.webDownFile = value;
        else if (arg == "--drop-uploads") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            // Accepts 0 to 1000000 digits-only counts; the value is stored before ok is checked,
            // but an invalid one ends the program at the check below.
            ok = end && *end == '\0' && !value.empty() && n >= 0 && n <= 1000000;
            options.dropUploads = static_cast<int>(n);
        } else if (arg == "--required-version")
            options.requiredVersion = value;
        else if (arg == "--cycle-time") {
            // Lets tests and demos see late trades land without waiting a whole scenario cycle.
            char* end = nullptr;
            cycleTime = std::strtol(value.c_str(), &end, 10);
            // A cycleTime of 0 afterwards means the option was not given, since any accepted value
            // is at least 1000.
            ok = !value.empty() && *end == '\0' && cycleTime >= 1000 && cycleTime <= 3600000;
        } else if (arg == "--write-catalogue")
            catalogueDir = value;
        else {
            usage(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "brimlo-sim: bad value for %s: %s\n", arg.c_str(), value.c_str());
            return 2;
        }
    }
    std::string error;
    // Without a scenario a newcomer still gets a marketplace to log in to,
    // from wherever the program was started.
    auto scenario = !scenarioGiven ? parseScenario(std::string(demoScenarioJson()), &error, &demoPicture)
                                   : loadScenario(scenarioPath, &error);
    if (!scenario) {
        // The prefix tells the user that the failure lies in the built-in demo rather than in a
        // file they named.
        std::fprintf(stderr, "brimlo-sim: %s%s\n", !scenarioGiven ? "built-in demo scenario: " : "", error.c_str());
        return 1;
    }
    // Catalogue mode writes the files and exits before any listener is started or any signal is
    // blocked.
    if (!catalogueDir.empty()) {
        if (!writeCatalogue(*scenario, catalogueDir, &error)) {
            std::fprintf(stderr, "brimlo-sim: %s\n", error.c_str());
            return 1;
        }
        std::printf("brimlo-sim: catalogue written to %s\n", catalogueDir.c_str());
        return 0;
    }
    // On stderr: scripts take the first line of stdout to be the ready line.
    if (!scenarioGiven && !scenario->members.empty())
        std::fprintf(stderr, "brimlo-sim: serving the built-in demo scenario; log in as %s / %s\n",
                     scenario->members.front().id.c_str(), scenario->members.front().password.c_str());
    // Overrides the scenario's announced cycle time only when the option was given.
    if (cycleTime > 0)
        scenario->config.cycleTime = int(cycleTime);

    // Block the stop signals before any thread starts so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, writing to a socket the client has closed returns an EPIPE error to
    // the handler instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    auto sim = Simulator::start(std::move(*scenario), options, &error);
    if (!sim) {
        std::fprintf(stderr, "brimlo-sim: %s\n", error.c_str());
        return 1;
    }
    // The flush makes the ready line reach a script reading through a pipe at once, since piped
    // stdout is otherwise buffered.
    std::printf("brimlo-sim: ready on %s agent=%d evidence=%d tsa=%d http=%d\n", options.bindAddress.c_str(),
                sim->agentPort(), sim->evidencePort(), sim->tsaPort(), sim->httpPort());
    std::fflush(stdout);
    int sig = 0;
    // The main thread sleeps here until SIGINT or SIGTERM; blocking them earlier means no other
    // thread takes them.
    sigwait(&signals, &sig);
    std::printf("brimlo-sim: stopping\n");
    std::fflush(stdout);
    // Stops every service and waits for its connections before main returns.
    sim->stop();
    return 0;
}

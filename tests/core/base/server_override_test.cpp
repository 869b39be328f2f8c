/*
 * Tests ServerOverride, which lays one address from an option over the stored settings. The Agent,
 * Evidence and Update lists read as a count of 1 whose entry 0 is that address, TSA IP reads as
 * the address, and Config Date reads as absent. Writes to these server settings stay in the
 * override for the run, while every other name reads from and writes to the stored backend. It
 * also checks which names count as server settings and which texts isIpv4Address accepts.
 */
#include "base/server_override.h"

#include <gtest/gtest.h>

using namespace brimlo;

TEST(ServerOverride, AddressesComeFromTheOptionAndNeverReachTheStoredSettings) {
    base::MemorySettingsBackend stored;
    stored.writeInt("Agent Count", 2);
    stored.writeText("Agent0 IP", "10.0.0.1");
    stored.writeText("Agent1 IP", "10.0.0.2");
    stored.writeText("TSA IP", "10.0.0.9");
    stored.writeText("Config Date", "20260101000000");
    stored.writeInt("Agent Port", 9290);
    // The stored backend holds two agents with their own addresses, so the checks show that the
    // option replaces both the count and the entries.
    base::ServerOverride run(stored, "192.168.7.7");

    for (const char* list : {"Agent", "Evidence", "Update"}) {
        EXPECT_EQ(run.readInt(std::string(list) + " Count"), 1) << list;
        EXPECT_EQ(run.readText(std::string(list) + "0 IP"), "192.168.7.7") << list;
        // Entry 1 reads as absent even though the stored settings have one.
        EXPECT_FALSE(run.readText(std::string(list) + "1 IP")) << list;
    }
    EXPECT_EQ(run.readText("TSA IP"), "192.168.7.7");
    // No stored date: the server sends its configuration afresh.
    EXPECT_FALSE(run.readText("Config Date"));
    // Everything else is the stored settings.
    EXPECT_EQ(run.readInt("Agent Port"), 9290);

    // A configuration from the server holds for this run only.
    run.writeText("Agent0 IP", "172.16.0.1");
    run.writeInt("Agent Count", 3);
    run.writeText("Config Date", "20261213000000");
    // Cycle Time is not a server setting, so this write reaches the stored backend.
    run.writeInt("Cycle Time", 15000);
    EXPECT_EQ(run.readText("Agent0 IP"), "172.16.0.1");
    EXPECT_EQ(stored.readText("Agent0 IP"), "10.0.0.1");
    EXPECT_EQ(stored.readInt("Agent Count"), 2);
    EXPECT_EQ(stored.readText("Config Date"), "20260101000000");
    EXPECT_EQ(stored.readInt("Cycle Time"), 15000);
}

TEST(ServerOverride, NamesAndAddresses) {
    const struct {
        const char* name;
        bool server;
    } names[] = {{"Agent Count", true}, {"Agent0 IP", true},   {"Evidence9 IP", true}, {"Update12 IP", true},
                 {"TSA IP", true},      {"Config Date", true}, {"Agent Port", false},  {"AgentX IP", false},
                 {"Agent IP", false},   {"User ID", false},    {"Agent0 IPs", false}};
    for (const auto& n : names)
        EXPECT_EQ(base::ServerOverride::isServerSetting(n.name), n.server) << n.name;

    const struct {
        const char* text;
        bool ok;
    } addresses[] = {{"127.0.0.1", true},  {"255.255.255.255", true}, {"1.2.3", false},
                     {"256.1.1.1", false}, {"example.org", false},    {"", false},
                     {"::1", false},       {"1.2.3.4 ", false}};
    for (const auto& a : addresses)
        EXPECT_EQ(base::isIpv4Address(a.text), a.ok) << a.text;
}

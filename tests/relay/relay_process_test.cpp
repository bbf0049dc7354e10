// relay-server as a program: its command line, its first line, and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/relay/relay_fixture.h"

namespace relaytest {
namespace {

// Each row is one command line that must end with code 2, the word usage on stderr and nothing on
// stdout. A setup that parses but cannot be carried out, such as a taken port, ends with 1
// instead.
TEST(RelayProcess, BadCommandLinesExitWith2AndAPortInUseWith1) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "x"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port"},
        {"--max-peers", "0"},
        {"--max-message", "10"},
        {"--rate", "0"},
        {"--burst", "nan"},
        {"--peer-timeout-ms", "5s"},
        {"--public", "nohost"},
        {"--public", "host:0"},
        {"--bind", "not-an-address"},
        {"--colour", "red"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const RelayRun run = RunRelay(args);
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_NE(run.err.find("usage"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(RunRelay({"--help"}).code, 0);
    // A directory it does not have.
    const RelayRun redis = RunRelay({"--port", "0", "--directory", "redis://127.0.0.1:6379/0"});
    EXPECT_EQ(redis.code, 1);
    EXPECT_NE(redis.err.find("directory"), std::string::npos);
    // A port another relay holds is never shared.
    RelayProcess first;
    // The first relay stays alive in this scope, so its port is still held while the second one
    // tries to open it.
    const RelayRun second = RunRelay({"--port", std::to_string(first.port())});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("cannot listen"), std::string::npos);
}

TEST(RelayProcess, SigtermDisconnectsEveryoneAndExits0) {
    RelayProcess relay({"--public", "relay.example:8640"});
    // No --bind is given, so the line names the loopback address and the port really in use, not
    // the host passed with --public.
    EXPECT_EQ(relay.firstLine(), "listening on udp://127.0.0.1:" + std::to_string(relay.port()) + "/\n");
    RawClient a(relay.port());
    ASSERT_TRUE(a.Hello("A"));
    RawClient b(relay.port());  // not greeted yet
    ASSERT_TRUE(a.Sync());
    // Both reasons are read only after the exit code is back, so the relay has to send its
    // disconnects before the process ends.
    EXPECT_EQ(relay.Stop(SIGTERM), 0);
    EXPECT_EQ(a.WaitDisconnect(), wire::DisconnectReason::ServerShutdown);
    EXPECT_EQ(b.WaitDisconnect(), wire::DisconnectReason::ServerShutdown);
}

}  // namespace
}  // namespace relaytest

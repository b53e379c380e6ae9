// tessaro-cli publish end to end: tessaro-sim on a pseudo-terminal, a mosquitto broker of the
// test's own, and a subscriber that checks what arrives: the payloads, the retained status and
// the will, the discovery config, a broker outage and a kill of the publisher (nothing
// missing, in order), a login, and TLS with a CA made by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/publish/BrokerFixture.h"
#include "tests/support/TempFolder.h"

namespace tessaro::testing {
namespace {

class PublishTest : public TempFolderTest {
  protected:
    fs::path Link() const { return dir / "bench1"; }

    // tessaro-sim on the link, a frame every 100 ms unless the arguments say otherwise.
    Child StartSim(const std::vector<std::string>& args = {}) {
        fs::remove(Link());
        std::vector<std::string> argv{TESSARO_SIM, "--link", Link().string(), "--period", "100"};
        argv.insert(argv.end(), args.begin(), args.end());
        Child sim(argv, {}, dir / "sim.err");
        EXPECT_TRUE(WaitUntil([this] { return fs::exists(Link()); }, 5s));
        return sim;
    }

    Child StartPublish(const std::vector<std::string>& args,
                       std::map<std::string, std::string> env = {}) {
        std::vector<std::string> argv{TESSARO_CLI, "publish", "--port", Link().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        env.emplace("XDG_DATA_HOME", (dir / "data").string());
        return Child(argv, env, dir / ("publish" + std::to_string(++runs_) + ".err"));
    }

    static std::string Plain(int port) { return "mqtt://127.0.0.1:" + std::to_string(port); }

    // The seqs of the readings as they arrived.
    static std::vector<std::uint64_t> Seqs(const Subscriber& sub,
                                           const std::string& topic = "tessaro/bench1/reading") {
        std::vector<std::uint64_t> seqs;
        for (const auto& m : sub.Messages(topic))
            seqs.push_back(SeqOf(m));
        return seqs;
    }

    // Every seq from 1 to the highest arrived, and, a reading sent again after a reconnect or
    // a restart left out (it arrives twice, never not at all), in order.
    static void ExpectAllInOrder(const std::vector<std::uint64_t>& seqs) {
        std::vector<std::uint64_t> first;
        std::set<std::uint64_t> seen;
        for (auto s : seqs)
            if (seen.insert(s).second)
                first.push_back(s);
        ASSERT_FALSE(first.empty());
        for (std::size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(first[i], i + 1) << "a reading missing or out of order at " << i;
    }

    int runs_ = 0;
};

TEST_F(PublishTest, ReadingsStatusAndDiscoveryThenOfflineOnStop) {
    Broker broker(dir);
    broker.Start();
    Child sim = StartSim({"--display", "-1.234", "--symbols", "m V DC"});
    Subscriber sub(broker.port);
    Child pub = StartPublish({"--broker", Plain(broker.port)});
    ASSERT_TRUE(WaitUntil([&] { return sub.Count("tessaro/bench1/reading") >= 5; }, 15s))
        << pub.Err();

    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    const auto readings = sub.Messages("tessaro/bench1/reading");
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const std::string& p = readings[i].payload;
        EXPECT_FALSE(readings[i].retained);
        EXPECT_TRUE(std::regex_match(Field(p, "time").value_or(""), time)) << p;
        EXPECT_EQ(Field(p, "seq"), std::to_string(i + 1)) << p;
        EXPECT_EQ(Field(p, "value"), "-0.001234") << p;
        EXPECT_EQ(Field(p, "raw"), "-0.001234") << p;
        EXPECT_EQ(Field(p, "unit"), "V") << p;
        EXPECT_EQ(Field(p, "label"),
                  "V DC (\u2212"
                  "1.234 mV)")
            << p;
        EXPECT_EQ(Field(p, "status"), "ok") << p;
        EXPECT_FALSE(Field(p, "dropped")) << p;
    }

    // What a subscriber that comes later is given: the status and the config, retained.
    {
        Subscriber late(broker.port, "#", false);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return late.Count("tessaro/bench1/status") > 0 &&
                       late.Count("homeassistant/sensor/tessaro_bench1/config") > 0;
            },
            5s));
        const auto status = late.Messages("tessaro/bench1/status").front();
        EXPECT_EQ(status.payload, "online");
        EXPECT_TRUE(status.retained);
        const auto config = late.Messages("homeassistant/sensor/tessaro_bench1/config").front();
        EXPECT_TRUE(config.retained);
        EXPECT_EQ(Field(config.payload, "unit_of_measurement"), "V") << config.payload;
        EXPECT_EQ(Field(config.payload, "device_class"), "voltage") << config.payload;
        EXPECT_EQ(Field(config.payload, "state_topic"), "tessaro/bench1/reading");
        EXPECT_EQ(Field(config.payload, "availability_topic"), "tessaro/bench1/status");
    }

    pub.Signal(SIGTERM);
    EXPECT_EQ(pub.Wait(10s), 0) << pub.Err();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto s = sub.Messages("tessaro/bench1/status");
            return !s.empty() && s.back().payload == "offline";
        },
        5s));
    Subscriber after(broker.port, "tessaro/bench1/status");
    ASSERT_TRUE(WaitUntil([&] { return after.Count("tessaro/bench1/status") > 0; }, 5s));
    EXPECT_EQ(after.Messages().front().payload, "offline");
}

TEST_F(PublishTest, NoFrameOnceAndAnotherUnitRepublishesTheConfig) {
    Broker broker(dir);
    broker.Start();
    Child sim = StartSim({"--display", "1.000", "--symbols", "V DC"});
    Subscriber sub(broker.port);
    Child pub = StartPublish({"--broker", Plain(broker.port), "--topic", "lab"});
    const std::string readings = "lab/bench1/reading";
    ASSERT_TRUE(WaitUntil([&] { return sub.Count(readings) >= 3; }, 15s)) << pub.Err();

    // The meter goes (its simulator ends), and comes back on another range.
    sim = Child();
    sim = StartSim({"--display", "4.700", "--symbols", "k Ohm"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto m = sub.Messages(readings);
            return !m.empty() && Field(m.back().payload, "unit") == "Ω" && m.size() >= 3 + 1 + 3;
        },
        15s))
        << pub.Err();
    int noFrame = 0;
    for (const auto& m : sub.Messages(readings)) {
        if (Field(m.payload, "status") == "no frame") {
            ++noFrame;
            EXPECT_EQ(Field(m.payload, "value"), "null") << m.payload;
            EXPECT_EQ(Field(m.payload, "raw"), "null") << m.payload;
        }
    }
    EXPECT_EQ(noFrame, 1) << "one no-frame reading per run of passes without a frame";
    const auto last = sub.Messages(readings).back().payload;
    EXPECT_EQ(Field(last, "value"), "4700") << last;
    EXPECT_EQ(Field(last, "label"), "Ω (4.700 kΩ)") << last;
    const auto configs = sub.Messages("homeassistant/sensor/lab_bench1/config");
    ASSERT_GE(configs.size(), 2u);
    EXPECT_EQ(Field(configs.front().payload, "unit_of_measurement"), "V");
    EXPECT_EQ(Field(configs.back().payload, "unit_of_measurement"), "Ω");
    EXPECT_FALSE(Field(configs.back().payload, "device_class")) << configs.back().payload;
    ExpectAllInOrder(Seqs(sub, readings));
}

TEST_F(PublishTest, KillNineSendsTheWillAndTheRestartLosesNothing) {
    Broker broker(dir);
    broker.Start();
    Child sim = StartSim();
    Subscriber sub(broker.port);
    Child pub = StartPublish({"--broker", Plain(broker.port), "--no-discovery"});
    ASSERT_TRUE(WaitUntil([&] { return sub.Count("tessaro/bench1/reading") >= 10; }, 15s))
        << pub.Err();
    pub.Signal(SIGKILL);
    pub.Wait(5s);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto s = sub.Messages("tessaro/bench1/status");
            return !s.empty() && s.back().payload == "offline";
        },
        10s))
        << "the broker sends the will";
    const auto before = Seqs(sub);
    std::this_thread::sleep_for(500ms);  // readings a dead publisher never read

    Child again = StartPublish({"--broker", Plain(broker.port), "--no-discovery"});
    ASSERT_TRUE(WaitUntil([&] { return Seqs(sub).size() >= before.size() + 10; }, 15s))
        << again.Err();
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(10s), 0) << again.Err();
    const auto seqs = Seqs(sub);
    // Within each run in order; the restart goes on from the last acknowledged seq.
    const std::vector<std::uint64_t> second(seqs.begin() + static_cast<long>(before.size()),
                                            seqs.end());
    EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
    EXPECT_LE(second.front(), before.back() + 1);
    ExpectAllInOrder(seqs);
    EXPECT_TRUE(sub.Messages("homeassistant/sensor/tessaro_bench1/config").empty());
}

TEST_F(PublishTest, BrokerOutageLosesNothingAndKeepsTheOrder) {
    Broker broker(dir, "", true);
    broker.Start();
    Child sim = StartSim();
    std::optional<Subscriber> sub;
    sub.emplace(broker.port, "tessaro/bench1/reading", true);
    Child pub = StartPublish({"--broker", Plain(broker.port)});
    ASSERT_TRUE(WaitUntil([&] { return sub->Count("tessaro/bench1/reading") >= 5; }, 15s))
        << pub.Err();

    broker.Stop();
    std::this_thread::sleep_for(4s);  // about 40 readings wait in the outbox
    broker.Start();
    // The subscriber's session, kept by the broker, gets what comes while it reconnects.
    ASSERT_TRUE(WaitUntil([&] { return Seqs(*sub).size() >= 5 + 40 + 10; }, 20s))
        << pub.Err() << broker.Log();
    pub.Signal(SIGTERM);
    EXPECT_EQ(pub.Wait(10s), 0) << pub.Err();
    std::this_thread::sleep_for(300ms);
    ExpectAllInOrder(Seqs(*sub));
    EXPECT_NE(pub.Err().find("readings wait in the outbox"), std::string::npos) << pub.Err();
}

TEST_F(PublishTest, AFullOutboxDropsTheOldestAndSaysHowMany) {
    // An outbox left with 20,000 unsent readings (1.06 MB) by an earlier run, and a limit of 1 MB.
    const fs::path box = dir / "data" / "tessaro" / "outbox" / "tessaro%2Fbench1";
    fs::create_directories(box);
    {
        std::ofstream segment(box / "00000000000000000001.csv", std::ios::binary);
        segment << "time,seq,value,raw,unit,label,status,dropped\r\n";
        for (int seq = 1; seq <= 20000; ++seq)
            segment << "2026-12-26T14:03:12.345+01:00," << seq << ",1,1,V,V DC,ok,0\r\n";
    }
    Broker broker(dir, "", true);
    broker.Start();
    std::optional<Subscriber> sub;
    sub.emplace(broker.port, "tessaro/bench1/reading", true);
    broker.Stop();  // the subscriber's session waits on the broker's disk meanwhile
    Child sim = StartSim();
    Child pub = StartPublish({"--broker", Plain(broker.port), "--outbox-limit", "1"});
    ASSERT_TRUE(WaitUntil([&] { return pub.Err().find("dropped") != std::string::npos; }, 10s))
        << pub.Err();
    EXPECT_NE(pub.Err().find("dropped the 20000 oldest unsent readings"), std::string::npos)
        << pub.Err();
    broker.Start();
    ASSERT_TRUE(WaitUntil([&] { return sub->Count("tessaro/bench1/reading") >= 5; }, 20s))
        << pub.Err();
    pub.Signal(SIGTERM);
    EXPECT_EQ(pub.Wait(10s), 0) << pub.Err();
    const auto readings = sub->Messages("tessaro/bench1/reading");
    EXPECT_EQ(Field(readings.front().payload, "seq"), "20001") << readings.front().payload;
    EXPECT_EQ(Field(readings.front().payload, "dropped"), "20000") << readings.front().payload;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        EXPECT_EQ(SeqOf(readings[i]), 20001 + i) << readings[i].payload;
        EXPECT_FALSE(Field(readings[i].payload, "dropped")) << readings[i].payload;
    }
}

TEST_F(PublishTest, LoginWithThePasswordFileOrTheEnvironment) {
    const std::string password = "s3cret-pass";
    ASSERT_EQ(std::system((std::string(TESSARO_MOSQUITTO_PASSWD) + " -c -b " +
                           (dir / "passwords").string() + " meter " + password + " >/dev/null")
                              .c_str()),
              0);
    Broker broker(dir, "allow_anonymous false\npassword_file " + (dir / "passwords").string());
    // allow_anonymous comes twice: the later line counts.
    broker.Start();
    Child sim = StartSim();
    WriteFile("password", password + "\n");
    WriteFile("wrong", "not-it\n");

    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool accepted;
    } rows[] = {
        {{"--user", "meter", "--password-file", PathOf("password")}, {}, true},
        {{"--user", "meter"}, {{"TESSARO_MQTT_PASSWORD", password}}, true},
        {{"--user", "meter", "--password-file", PathOf("wrong")}, {}, false},
        {{"--user", "meter"}, {{"TESSARO_MQTT_PASSWORD", "not-it"}}, false},
        {{}, {}, false},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args{"--broker", Plain(broker.port)};
        args.insert(args.end(), row.args.begin(), row.args.end());
        Child pub = StartPublish(args, row.env);
        if (row.accepted) {
            // The broker's log says who published.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return broker.Log().find("u'meter'") != std::string::npos && pub.Running() &&
                           !pub.Wait(0ms);
                },
                10s))
                << pub.Err();
            std::this_thread::sleep_for(500ms);
            pub.Signal(SIGTERM);
            EXPECT_EQ(pub.Wait(10s), 0) << pub.Err();
            EXPECT_NE(pub.Err().find("connected to"), std::string::npos) << pub.Err();
        } else {
            EXPECT_EQ(pub.Wait(10s), 1) << pub.Err();
            const std::string err = pub.Err();
            EXPECT_NE(err.find("refused"), std::string::npos) << err;
        }
        EXPECT_EQ(pub.Err().find(password), std::string::npos) << "the password is never shown";
        EXPECT_EQ(pub.Err().find("not-it"), std::string::npos);
    }
}

TEST_F(PublishTest, TlsVerifiesTheCertificateAndTheHostName) {
    const std::string ssl = TESSARO_OPENSSL;
    const std::string d = dir.string();
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    WriteFile("server.ext", "subjectAltName=DNS:localhost\n");
    const std::string script =
        "cd " + d + " && " + ssl + " req -x509" + key +
        " -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA && " + ssl + " req -x509" + key +
        " -keyout other.key -out other.pem -days 2 -subj /CN=OtherCA && " + ssl + " req" + key +
        " -keyout server.key -out server.csr -subj /CN=localhost && " + ssl +
        " x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
        " -extfile server.ext -out server.pem";
    ASSERT_EQ(std::system((script + " >/dev/null 2>&1").c_str()), 0);
    const int tlsPort = FreePort();
    Broker broker(dir, "listener " + std::to_string(tlsPort) + " 127.0.0.1\ncafile " + d +
                           "/ca.pem\ncertfile " + d + "/server.pem\nkeyfile " + d +
                           "/server.key\n");
    broker.Start();
    ASSERT_TRUE(WaitUntil([&] { return Listening(tlsPort); }, 5s));
    Child sim = StartSim();
    const std::string port = std::to_string(tlsPort);

    const struct {
        std::string url;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool trusted;
    } rows[] = {
        {"mqtts://localhost:" + port, {"--cafile", d + "/ca.pem"}, {}, true},
        // The system's CAs: OpenSSL's default file, here the test's CA.
        {"mqtts://localhost:" + port, {}, {{"SSL_CERT_FILE", d + "/ca.pem"}}, true},
        {"mqtts://localhost:" + port, {"--cafile", d + "/other.pem"}, {}, false},
        {"mqtts://localhost:" + port, {}, {}, false},
        // The certificate is made out to localhost, not to this address.
        {"mqtts://127.0.0.1:" + port, {"--cafile", d + "/ca.pem"}, {}, false},
    };
    for (const auto& row : rows) {
        Subscriber sub(broker.port, "tessaro/bench1/reading");
        std::vector<std::string> args{"--broker", row.url, "--no-discovery"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        Child pub = StartPublish(args, row.env);
        if (row.trusted) {
            EXPECT_TRUE(WaitUntil([&] { return sub.Count("tessaro/bench1/reading") >= 3; }, 15s))
                << row.url << ": " << pub.Err();
            pub.Signal(SIGTERM);
            EXPECT_EQ(pub.Wait(10s), 0) << pub.Err();
        } else {
            EXPECT_EQ(pub.Wait(15s), 1) << row.url << ": " << pub.Err();
            EXPECT_NE(pub.Err().find("certificate"), std::string::npos) << pub.Err();
            EXPECT_EQ(sub.Count("tessaro/bench1/reading"), 0u);
        }
    }
}

TEST_F(PublishTest, SeveralMetersEachOnTopicsOfItsOwn) {
    Broker broker(dir);
    broker.Start();
    const fs::path meters = dir / "meters";
    fs::create_directories(meters);
    Child sim({TESSARO_SIM, "--count", "3", "--link-dir", meters.string(), "--period", "100"}, {},
              dir / "sim.err");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(meters / "meter3"); }, 5s));
    Subscriber sub(broker.port);
    Child pub({TESSARO_CLI, "publish", "--broker", Plain(broker.port), "--port",
               "volts=" + (meters / "meter1").string(), "--port",
               "amps=" + (meters / "meter2").string(), "--port", (meters / "meter3").string()},
              {{"XDG_DATA_HOME", (dir / "data").string()}}, dir / "publish.err");
    // Meter k shows the number k; the third is named after its device's file name.
    const struct {
        std::string name, value;
    } rows[] = {{"volts", "1"}, {"amps", "2"}, {"meter3", "3"}};
    for (const auto& row : rows) {
        const std::string topic = "tessaro/" + row.name + "/reading";
        ASSERT_TRUE(WaitUntil([&] { return sub.Count(topic) >= 5; }, 15s)) << row.name << pub.Err();
    }
    pub.Signal(SIGTERM);
    EXPECT_EQ(pub.Wait(10s), 0) << pub.Err();
    for (const auto& row : rows) {
        const std::string topic = "tessaro/" + row.name + "/reading";
        for (const auto& m : sub.Messages(topic))
            EXPECT_EQ(Field(m.payload, "value"), row.value) << row.name << ": " << m.payload;
        ExpectAllInOrder(Seqs(sub, topic));
        const auto status = sub.Messages("tessaro/" + row.name + "/status");
        ASSERT_GE(status.size(), 2u) << row.name;
        EXPECT_EQ(status.front().payload, "online");
        EXPECT_EQ(status.back().payload, "offline");
        EXPECT_EQ(sub.Count("homeassistant/sensor/tessaro_" + row.name + "/config"), 1u);
    }
}

TEST_F(PublishTest, UsageErrors) {
    const std::vector<std::vector<std::string>> rows = {
        {"--broker", "http://localhost"},
        {"--broker", "mqtt://localhost:0"},
        {"--broker", "mqtt://localhost", "--topic", "a+b"},
        {"--broker", "mqtt://localhost", "--topic", "lab/#"},
        {"--broker", "mqtt://localhost", "--topic", "$SYS"},
        {"--broker", "mqtt://localhost", "--discovery-prefix", "#"},
        {"--broker", "mqtt://localhost", "--password-file", "/dev/null"},
        {"--broker", "mqtt://localhost", "--cafile", "/dev/null"},
        {"--broker", "mqtt://localhost", "--outbox-limit", "0"},
        {"--topic", "lab"},
    };
    for (const auto& row : rows) {
        Child pub = StartPublish(row);
        EXPECT_EQ(pub.Wait(5s), 2) << pub.Err();
        EXPECT_NE(pub.Err().find("Try 'tessaro-cli publish --help'"), std::string::npos)
            << pub.Err();
    }
}

}  // namespace
}  // namespace tessaro::testing

namespace tessaro::testing {
namespace {

TEST(PublishManual, EveryHelpOptionIsInTheManualPage) {
    std::string help;
    std::FILE* in = popen((std::string(TESSARO_CLI) + " publish --help").c_str(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, in))
        help.append(buffer, n);
    ASSERT_EQ(pclose(in), 0);
    const std::string page = ReadText(fs::path(TESSARO_SOURCE_DIR) / "docs/man/tessaro-cli.1.scd");
    const std::regex option("--[a-z][a-z-]+");
    int options = 0;
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
        ++options;
        EXPECT_NE(page.find("*" + it->str() + "*"), std::string::npos) << it->str();
    }
    EXPECT_GT(options, 10);
}

}  // namespace
}  // namespace tessaro::testing

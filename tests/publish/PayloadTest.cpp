// The texts the publisher sends: JSON strings and numbers, the reading's payload, the outbox's
// CSV line, topic parts, broker addresses and the discovery config.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "publish/BrokerUrl.h"
#include "publish/Discovery.h"
#include "publish/Json.h"
#include "publish/OutboxRecord.h"
#include "publish/Topics.h"

namespace tessaro::publish {
namespace {

TEST(Json, StringsAreEscapedAndAlwaysValid) {
    const struct {
        std::string text, json;
    } rows[] = {
        {"mV DC AUTO", R"("mV DC AUTO")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nnext\r\ttab", R"("line\nnext\r\ttab")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        {"kΩ µF °C", "\"kΩ µF °C\""},                                  // UTF-8 as it is
        {"bad\xff\xc3", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},            // no UTF-8: U+FFFD each
        {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
        {"", R"("")"},
    };
    for (const auto& row : rows) {
        std::string out;
        AppendJsonString(out, row.text);
        EXPECT_EQ(out, row.json) << row.text;
    }
}

TEST(Json, NumbersRoundTripWithoutTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const struct {
        std::optional<double> value;
        std::string json;
    } rows[] = {
        {-0.001234, "-0.001234"},
        {9.97, "9.97"},
        {4.2e-11, "4.2e-11"},
        {0.0, "0"},
        {1e300, "1e+300"},
        {std::nullopt, "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& row : rows) {
        std::string out;
        AppendJsonNumber(out, row.value);
        EXPECT_EQ(out, row.json);
    }
    std::setlocale(LC_ALL, "C");
}

TEST(Payload, CarriesEveryFieldAndDroppedOnlyWhenSome) {
    OutboxRecord r;
    r.seq = 17;
    r.time = "2026-12-26T14:03:12.345+01:00";
    r.value = -0.001234;
    r.raw = -0.001234;
    r.unit = "V";
    r.label = "mV DC \"AUTO\"";
    EXPECT_EQ(ReadingPayload(r),
              R"({"time":"2026-12-26T14:03:12.345+01:00","seq":17,"value":-0.001234,)"
              R"("raw":-0.001234,"unit":"V","label":"mV DC \"AUTO\"","status":"ok"})");
    r.value.reset();
    r.raw.reset();
    r.status = ReadingStatus::NoFrame;
    r.dropped = 5;
    EXPECT_EQ(ReadingPayload(r),
              R"({"time":"2026-12-26T14:03:12.345+01:00","seq":17,"value":null,"raw":null,)"
              R"("unit":"V","label":"mV DC \"AUTO\"","status":"no frame","dropped":5})");
}

TEST(OutboxLine, ReadsBackWhatItWrote) {
    OutboxRecord r;
    r.seq = 123456789012ULL;
    r.time =
        IsoTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(1798293792345)));
    r.value = 1.5e-9;
    r.unit = "Ω";
    r.label = "OL, \"MΩ\"\r\n";  // a comma, quotes and a line end: quoted
    r.status = ReadingStatus::Overload;
    r.dropped = 3;
    const std::string line = RecordLine(r);
    ASSERT_TRUE(line.ends_with("\r\n"));
    OutboxRecord back;
    ASSERT_TRUE(ParseRecordLine(line.substr(0, line.size() - 2), back)) << line;
    EXPECT_EQ(back.seq, r.seq);
    EXPECT_EQ(back.time, r.time);
    EXPECT_EQ(back.value, r.value);
    EXPECT_FALSE(back.raw);
    EXPECT_EQ(back.unit, r.unit);
    EXPECT_EQ(back.label, r.label);
    EXPECT_EQ(back.status, r.status);
    EXPECT_EQ(back.dropped, 3u);
    for (const char* bad :
         {"time,seq,value,raw,unit,label,status,dropped", "", "x,0,,,,,ok,0", "x,1,abc,,,,ok,0",
          "x,1,,,,,fine,0", "x,1,,,,\"open,ok,0", "x,1,,,,,ok"}) {
        EXPECT_FALSE(ParseRecordLine(bad, back)) << bad;
    }
}

TEST(IsoTime, HasMillisecondsAndTheOffset) {
    setenv("TZ", "CET-1", 1);
    tzset();
    const auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798293792345));
    EXPECT_EQ(IsoTime(t), "2026-12-26T15:03:12.345+01:00");
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(IsoTime(t), "2026-12-26T14:03:12.345+00:00");
    unsetenv("TZ");
    tzset();
}

TEST(Topics, NamesAndPrefixesWithoutWildcards) {
    const struct {
        std::string part;
        bool good;
    } rows[] = {
        {"tessaro", true},
        {"lab/bench 1", true},
        {"/dev/ttyUSB0", true},
        {"kΩ", true},
        {"", false},
        {"a+b", false},
        {"#", false},
        {"a/#", false},
        {"$SYS", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TopicPartProblem(row.part).empty(), row.good) << row.part;
    const MeterTopics t = TopicsOf("lab", "bench 1/v", "homeassistant");
    EXPECT_EQ(t.reading, "lab/bench 1/v/reading");
    EXPECT_EQ(t.status, "lab/bench 1/v/status");
    EXPECT_EQ(t.clientId, "lab/bench 1/v");
    EXPECT_EQ(t.uniqueId, "lab_bench_1_v");
    EXPECT_EQ(t.config, "homeassistant/sensor/lab_bench_1_v/config");
    EXPECT_EQ(FileNameOf("lab/../x y"), "lab%2F..%2Fx%20y");
    EXPECT_EQ(FileNameOf(".."), "%2E.");
}

TEST(BrokerUrl, SchemesHostsAndPorts) {
    const struct {
        std::string text;
        bool good;
        bool tls;
        std::string host;
        int port;
    } rows[] = {
        {"mqtt://localhost", true, false, "localhost", 1883},
        {"mqtts://broker.lan", true, true, "broker.lan", 8883},
        {"mqtt://10.0.0.2:1884/", true, false, "10.0.0.2", 1884},
        {"mqtts://[::1]:8884", true, true, "::1", 8884},
        {"http://localhost", false, false, "", 0},
        {"mqtt://", false, false, "", 0},
        {"mqtt://host:", false, false, "", 0},
        {"mqtt://host:0", false, false, "", 0},
        {"mqtt://host:65536", false, false, "", 0},
        {"mqtt://host:12x", false, false, "", 0},
        {"mqtt://user@host", false, false, "", 0},
        {"mqtt://[::1", false, false, "", 0},
    };
    for (const auto& row : rows) {
        BrokerUrl url;
        const std::string why = ParseBrokerUrl(row.text, url);
        EXPECT_EQ(why.empty(), row.good) << row.text << ": " << why;
        if (row.good) {
            EXPECT_EQ(url.tls, row.tls) << row.text;
            EXPECT_EQ(url.host, row.host) << row.text;
            EXPECT_EQ(url.port, row.port) << row.text;
        }
    }
}

TEST(Discovery, DeviceClassFollowsTheUnit) {
    const struct {
        std::string unit, deviceClass;
    } rows[] = {{"V", "voltage"},
                {"A", "current"},
                {"Hz", "frequency"},
                {"°C", "temperature"},
                {"°F", "temperature"},
                {"dBm", "signal_strength"},
                {"Ω", ""},
                {"F", ""},
                {"%", ""},
                {"", ""}};
    const MeterTopics t = TopicsOf("tessaro", "bench1", "ha");
    for (const auto& row : rows) {
        EXPECT_EQ(DeviceClassOf(row.unit), row.deviceClass) << row.unit;
        const std::string config = DiscoveryConfig(t, "bench1", "lcd14", row.unit);
        EXPECT_EQ(config.find("\"device_class\"") != std::string::npos, !row.deviceClass.empty())
            << config;
        EXPECT_EQ(config.find("\"unit_of_measurement\":\"" + row.unit + "\"") != std::string::npos,
                  !row.unit.empty())
            << config;
        EXPECT_NE(config.find(R"("availability_topic":"tessaro/bench1/status")"),
                  std::string::npos);
        EXPECT_NE(config.find(R"("state_topic":"tessaro/bench1/reading")"), std::string::npos);
        EXPECT_NE(config.find(R"("unique_id":"tessaro_bench1")"), std::string::npos);
    }
}

}  // namespace
}  // namespace tessaro::publish

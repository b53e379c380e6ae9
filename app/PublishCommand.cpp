// tessaro-cli publish: every reading of the meter to an MQTT broker (publish/), nothing lost.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CliOptions.h"
#include "app/Commands.h"
#include "app/KordelLibrary.h"
#include "app/MeterList.h"
#include "app/MeterRunner.h"
#include "app/PublishMeter.h"
#include "app/StopSignals.h"
#include "ports/HidPort.h"
#include "publish/BrokerUrl.h"
#include "publish/MeterPublisher.h"
#include "publish/Outbox.h"
#include "publish/Topics.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
// Turns the command line into read options and a topic name per meter, gives each meter an outbox
// and a publisher, and reads until a stop or a broker's refusal. The parser fills PublishOptions
// and the MeterList through references. RunPublish settles them into PublishedMeter entries and
// builds the publishers in the same order, so one index finds a meter in both lists. Option checks
// come first, then device mapping, then the outboxes. Publishers start before the reading begins
// and are stopped after it has ended, and a refusal then decides the exit status.
constexpr const char* kProgram = "tessaro-cli publish";
// The help text of --user spells this name out as well, so the two must change together.
constexpr const char* kPasswordVariable = "TESSARO_MQTT_PASSWORD";

// The targets the command line writes into. The option handlers keep references to these fields,
// so the object must outlive the parse.
struct PublishOptions {
    ReadOptions read;
    publish::BrokerSettings broker;
    std::string passwordFile;
    long long outboxLimitMb = publish::Outbox::kDefaultLimitMb;
    // Stored as the switch is given. RunPublish turns it round into broker.discovery after the
    // parse, so discovery is on unless the switch is there.
    bool noDiscovery = false;
};

// The returned handler passes on ParseBrokerUrl's text, and it holds `url` by reference, so `url`
// must still exist when the command line is parsed.
cli::Take Broker(publish::BrokerUrl& url) {
    return [&url](const std::vector<std::string>& values) {
        return publish::ParseBrokerUrl(values.at(0), url);
    };
}

// A prefix or name of topics: what TopicPartProblem says is wrong with it.
cli::Take TopicPart(std::string& into) {
    return [&into](const std::vector<std::string>& values) {
        const std::string problem = publish::TopicPartProblem(values.at(0));
        if (!problem.empty())
            return "takes a topic part without '+', '#', NUL or a leading '$'; '" + values.at(0) +
                   "' " + problem;
        // Written only once the check has passed, so a refused value leaves the default in place.
        // The empty string returned next means accepted.
        into = values.at(0);
        return std::string();
    };
}

// Builds on the read command: the port, meters, cook and meter options are copied from it by name,
// so their handlers write to `o.read` and `meters` just as they do for read. The command returned
// refers to both arguments, which must outlive it.
cli::Command PublishCommandLine(PublishOptions& o, MeterList& meters) {
    const cli::Command read = ReadCommandLine(o.read, meters);
    auto option = [&read](const char* name) {
        for (const auto& candidate : read.options)
            if (candidate.name == name)
                return candidate;
        // A name that read does not have gives an empty option rather than an error, so renaming
        // one of these options in ReadCommandLine needs the same change here.
        return cli::Option{};
    };
    return {
        .program = kProgram,
        .about =
            "Reads the multimeter on COMn (or up to eight, by --port and --meters) as\n"
            "'tessaro-cli read' does and publishes every reading to an MQTT broker:\n"
            "PREFIX/NAME/reading (QoS 1, JSON), the retained status PREFIX/NAME/status\n"
            "(\"online\", or \"offline\" as the last will and on a stop) and Home Assistant's\n"
            "discovery config. Each meter has a connection and an outbox of its own: every\n"
            "reading goes to its outbox in $XDG_DATA_HOME/tessaro/outbox/ before it is sent\n"
            "and stays there until the broker has acknowledged it; a broker that is down is\n"
            "waited for, and a restart sends what was not acknowledged, in order, with its\n"
            "original time and seq.",
        .options =
            {
                {.name = "broker",
                 .values = {"URL"},
                 .help = "mqtt://HOST[:PORT] (port 1883) or mqtts://HOST[:PORT] (TLS, port\n"
                         "8883; the broker's certificate and host name are verified)",
                 .take = Broker(o.broker.url),
                 .required = true},
                [&option] {
                    // A copy of read's option in which only the help is replaced, because here the
                    // name goes into topics; the parsing stays read's own.
                    cli::Option port = option("port");
                    port.help =
                        "the port, COM1 to COM9 (default COM1; KORDEL_COMn or ports.conf\n"
                        "names its device), a device path such as /dev/ttyUSB0, or HIDn, the\n"
                        "n-th USB HID cable of 'tessaro-cli ports'; given up to 8 times, each\n"
                        "[NAME=]PORT[,meter=METER] is a meter of its own: NAME is its name in\n"
                        "its topics (default: the port, or the device path's file name)";
                    return port;
                }(),
                option("meters"),
                option("cook"),
                option("meter"),
                {.name = "topic",
                 .values = {"PREFIX"},
                 .help = "the topics' prefix (default tessaro)",
                 .take = TopicPart(o.broker.prefix)},
                {.name = "user",
                 .values = {"NAME"},
                 .help = "log in as NAME; the password comes from --password-file or the\n"
                         "environment variable TESSARO_MQTT_PASSWORD",
                 .take = cli::Text(o.broker.user)},
                {.name = "password-file",
                 .values = {"FILE"},
                 .help = "the password is FILE's first line (with --user)",
                 .take = cli::Text(o.passwordFile)},
                {.name = "cafile",
                 .values = {"FILE"},
                 .help = "mqtts: trust the CA certificates in FILE (PEM) instead of the\n"
                         "system's",
                 .take = cli::Text(o.broker.cafile)},
                {.name = "no-discovery",
                 .help = "publish no Home Assistant discovery config",
                 .take = cli::Switch(o.noDiscovery)},
                {.name = "discovery-prefix",
                 .values = {"PREFIX"},
                 .help = "the discovery configs' prefix (default homeassistant)",
                 .take = TopicPart(o.broker.discoveryPrefix)},
                {.name = "outbox-limit",
                 .values = {"MB"},
                 .help = "the size a meter's outbox may reach (default 64); beyond it the\n"
                         "oldest unsent readings are dropped, counted on standard error and in\n"
                         "the next payload's \"dropped\"",
                 .take = cli::WholeNumber(o.outboxLimitMb, 1, 1024 * 1024)},
            },
        .notes =
            "A reading's payload: {\"time\":\"2026-12-26T14:03:12.345+01:00\",\"seq\":17,\n"
            "\"value\":-0.001234,\"raw\":-0.001234,\"unit\":\"V\",\n"
            "\"label\":\"V DC AUTO (−1.234 mV)\",\"status\":\"ok\"}; status is ok, OL or\n"
            "\"no frame\" (once per run of passes without a frame); value and raw are null\n"
            "without a number. NAME is the one --port NAME=PORT gives, else the port (COMn)\n"
            "or the device path's file name. SIGINT, SIGTERM or SIGHUP stop it cleanly.\n"
            "Exit status: 0 stopped; 1 the port did not open, the outbox cannot be used, or\n"
            "the broker refused the login or its certificate does not verify (the reason on\n"
            "standard error); 2 a usage error.",
    };
}

// $XDG_DATA_HOME/tessaro/outbox when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/tessaro/outbox.
fs::path OutboxRoot() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The test on the first character also passes over a variable that is set but empty, as well
    // as a relative path such as data/x.
    if (data != nullptr && data[0] == '/')
        return fs::path(data) / "tessaro" / "outbox";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".local" / "share" / "tessaro" / "outbox";
}

// The password: the file's first line, or the environment's. False with `why` when the file
// cannot be read.
bool ReadPassword(const std::string& file, std::string& password, std::string& why) {
    if (file.empty()) {
        const char* value = std::getenv(kPasswordVariable);
        // An unset variable gives an empty password and still counts as success, so a user can log
        // in without one.
        password = value != nullptr ? value : "";
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot read the password file " + file + ": " + std::strerror(errno);
        return false;
    }
    std::getline(in, password);
    // getline removes only the newline. A file saved with CRLF line ends gives "abc\r" for the
    // line abc, and the carriage return would otherwise be sent as part of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

// The meter's name in its topics: the name given, else the port, or the device path's file
// name (a path's slashes would make topic levels of its folders).
std::string TopicName(const MeterSpec& spec) {
    // A name that differs from the device path was chosen by the user and is kept as it is. Only a
    // name that is the path itself is shortened below.
    if (spec.device.empty() || spec.name != spec.device)
        return spec.name;
    const std::string name = fs::path(spec.device).filename().string();
    // /dev/ttyUSB0 gives ttyUSB0. A path that ends in a slash has no file name, so the port's name
    // stands in.
    return name.empty() ? spec.port : name;
}

// A meter to publish: how it is read and its name in the topics.
struct PublishedMeter {
    ReadOptions read;
    std::string name;
};

// Writes one meter's messages to standard error, each line led by the program and the meter's
// name.
class Stderr {
  public:
    explicit Stderr(std::string name) : name_(std::move(name)) {}
    void operator()(const std::string& line) {
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, name_.c_str(), line.c_str());
        std::fflush(stderr);
    }

  private:
    // Static, so all objects and their copies lock the same mutex and lines from different meters
    // do not mix. A mutex held per object would also make the class impossible to copy.
    static inline std::mutex mutex_;
    std::string name_;
};

}  // namespace

int RunPublish(int argc, char** argv) {
    PublishOptions o;
    MeterList meters(true);
    const cli::Command command = PublishCommandLine(o, meters);
    // A status here means the run is over before it began, so nothing has been opened yet.
    if (auto status = cli::Parse(command, argc, argv))
        return *status;
    SettleMeters(meters, o.read.port, o.read.device, o.read.meter, o.read.cook, o.read.cookA,
                 o.read.cookB);
    // These two checks compare options with each other, so they wait until the whole command line
    // is parsed; the order in which the options were given does not matter.
    if (!o.passwordFile.empty() && o.broker.user.empty())
        return cli::UsageError(command, "--password-file needs --user");
    if (!o.broker.cafile.empty() && !o.broker.url.tls)
        return cli::UsageError(command, "--cafile needs an mqtts:// broker");
    o.broker.discovery = !o.noDiscovery;

    std::vector<PublishedMeter> published;
    if (meters.Size() <= 1) {
        MeterSpec one;
        // Taking the device path as the name makes TopicName see that no name was given, so it
        // falls back to the file name. A meter from the list replaces this one, with the name it
        // carries.
        one.name = o.read.device.empty() ? o.read.port : o.read.device;
        one.port = o.read.port;
        one.device = o.read.device;
        if (!meters.Empty())
            one = meters.Meters().front();
        published.push_back({o.read, TopicName(one)});
    } else {
        for (const MeterSpec& meter : meters.Meters()) {
            // Starts from the common options, so whatever is not set per meter below is the same
            // for all of them.
            ReadOptions read = o.read;
            read.port = meter.port;
            read.device = meter.device;
            read.meter = meter.meter;
            read.cook = meter.cook;
            read.cookA = meter.cookA;
            read.cookB = meter.cookB;
            read.name = meter.name;
            published.push_back({read, TopicName(meter)});
        }
    }
    // Names may come from ports or device paths and not just from --port NAME=, so the final topic
    // name is checked here, before any file or port is touched.
    for (const PublishedMeter& meter : published) {
        if (const auto problem = publish::TopicPartProblem(meter.name); !problem.empty())
            return cli::UsageError(command, "the meter's name '" + meter.name + "' " + problem);
    }

    std::string why;
    // Without --user the password is not looked up at all, even if the environment variable is
    // set.
    if (!o.broker.user.empty() && !ReadPassword(o.passwordFile, o.broker.password, why)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
        return 1;
    }
    if (meters.Size() > 1) {
        if (!meters.MapDevices(why)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
            return 1;
        }
    } else if (!MapPortToDevice(o.read.port, o.read.device)) {
        std::fprintf(stderr, "%s: cannot map %s to %s: %s\n", kProgram, o.read.port.c_str(),
                     o.read.device.c_str(), std::strerror(errno));
        return 1;
    }

    // Every meter's outbox and publisher, before any port is opened.
    std::vector<std::unique_ptr<publish::MeterPublisher>> publishers;
    for (const PublishedMeter& meter : published) {
        const publish::MeterTopics topics =
            publish::TopicsOf(o.broker.prefix, meter.name, o.broker.discoveryPrefix);
        // The file is named after the client id from the meter's topics. The limit is widened to
        // 64 bits before the shift from MB to bytes: the default 64 becomes 67108864, and the
        // largest allowed value, 1048576, becomes 2 to the power 40.
        auto outbox = publish::Outbox::Open(OutboxRoot() / publish::FileNameOf(topics.clientId),
                                            static_cast<std::uint64_t>(o.outboxLimitMb) << 20, why);
        if (!outbox) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, meter.name.c_str(), why.c_str());
            return 1;
        }
        Stderr say(meter.name);
        // Has to be asked before the outbox is moved into the publisher below, which leaves this
        // pointer null.
        if (outbox->DamagedLines() > 0)
            say("skipped " + std::to_string(outbox->DamagedLines()) +
                " damaged lines of the outbox");
        publishers.push_back(std::make_unique<publish::MeterPublisher>(
            o.broker, meter.name, meter.read.meter, std::move(outbox), say));
    }

    KordelLibrary kordel([](const std::string& message) {
        std::fprintf(stderr, "tessaro-cli: %s\n", message.c_str());
    });
    for (const PublishedMeter& meter : published)
        if (!meter.read.device.empty())
            kordel.MappedByProgram(meter.read.port);
    InstallStopSignals({.hangUp = true});
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // a broker gone mid-write is an error of that write
#endif
    // Reached only when all the outboxes have opened, so a failure in one of them ends the command
    // before any publisher has started.
    for (auto& publisher : publishers)
        publisher->Start();
    // A broker that refuses one meter refuses them all: every reading ends.
    const auto refused = [&publishers] {
        // Asked at every live pass and at every pump, and with several meters from each meter's
        // thread. The list of publishers must therefore not change while the reading runs.
        for (const auto& publisher : publishers)
            if (!publisher->Refusal().empty())
                return true;
        return false;
    };

    int status = 0;
    if (published.size() == 1) {
        // HIDn, or a COM port mapped to HIDn, reads through that USB HID cable.
        ports::CableOrSerialKordel port(kordel, ports::MachineHidCables());
        status = PublishMeter(o.read, port, *publishers.front(), refused, stderr);
    } else {
        const std::vector<int> statuses = RunPerMeter(
            meters, kordel, SlotPorts(kordel),
            [&](std::size_t k, const MeterSpec&, KordelFunctions& slot) {
                ports::CableOrSerialKordel port(slot, ports::MachineHidCables());
                // `k` is the meter's place in the list. `published` and `publishers` were filled
                // in that same order, which is what pairs the port with its options and outbox.
                return PublishMeter(published[k].read, port, *publishers[k], refused, stderr);
            },
            [](std::size_t, const MeterSpec& meter, const std::string& reason) {
                std::fprintf(stderr, "%s: %s\n", meter.name.c_str(), reason.c_str());
                return 1;
            });
        // The worst status wins: 0, 1, 0 gives 1, so one port that did not open shows in the exit
        // status although the other meters were read.
        for (int s : statuses)
            status = std::max(status, s);
    }
    // All publishers are told to begin before the first Stop() is called, so a slow stop of one
    // does not hold up the start of the others' stop.
    for (auto& publisher : publishers)
        publisher->BeginStop();
    for (auto& publisher : publishers)
        publisher->Stop();
    // Looked at after the stop, so a refusal that came late still counts. It turns a status of 0
    // into 1, and only the first one found is printed, since the meters share one broker.
    for (const auto& publisher : publishers) {
        if (const std::string refusal = publisher->Refusal(); !refusal.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, o.broker.url.Text().c_str(),
                         refusal.c_str());
            return 1;
        }
    }
    return status;
}

}  // namespace tessaro

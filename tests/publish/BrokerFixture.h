// The real parts of tessaro-cli publish's tests: a mosquitto broker of the test's own (a free
// port, its configuration in the test's folder), tessaro-sim on a pseudo-terminal, tessaro-cli
// publish itself, and a subscriber (libmosquitto) that keeps every message it gets.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits up to `limit` for `done`, looking every 20 ms.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A port on 127.0.0.1 that nobody listens on now.
inline int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

inline bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// A program run with its standard output and error in files; killed when it goes.
class Child {
  public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const fs::path& err, const fs::path& out = "/dev/null") {
        err_ = err;
        pid_ = fork();
        if (pid_ == 0) {
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(o, 1);
            dup2(e, 2);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    Child(Child&& other) noexcept { *this = std::move(other); }
    Child& operator=(Child&& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(err_, other.err_);
        return *this;
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void Signal(int signal) const {
        if (pid_ > 0)
            kill(pid_, signal);
    }
    // The exit status, or nothing when it did not end within `limit` (or died of a signal:
    // 128 + the signal).
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        int status = 0;
        const bool ended =
            WaitUntil([&] { return pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended)
            return std::nullopt;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Err() const { return ReadText(err_); }
    bool Running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    fs::path err_;
};

// mosquitto on a free port with `extra` lines in its configuration (a listener each).
class Broker {
  public:
    Broker(const fs::path& dir, const std::string& extra = "", bool persistent = false)
        : dir_(dir), port(FreePort()) {
        std::ofstream conf(dir / "mosquitto.conf");
        conf << "listener " << port << " 127.0.0.1\n"
             << "allow_anonymous true\n"
             << extra << "\n";
        if (persistent)
            conf << "persistence true\npersistence_location " << dir.string() << "/\n";
        // Run as root it would turn into the user "mosquitto", who cannot read the test's
        // folder: it stays the user the test runs as.
        if (const passwd* me = getpwuid(getuid()))
            conf << "user " << me->pw_name << "\n";
    }
    void Start() {
        child_ = Child({TESSARO_MOSQUITTO, "-c", (dir_ / "mosquitto.conf").string()}, {},
                       dir_ / "mosquitto.log", dir_ / "mosquitto.log");
        ASSERT_TRUE(WaitUntil([this] { return Listening(port); }, 10s))
            << ReadText(dir_ / "mosquitto.log");
    }
    void Stop() {
        child_.Signal(SIGTERM);
        child_.Wait(10s);
    }
    std::string Log() const { return ReadText(dir_ / "mosquitto.log"); }

  private:
    fs::path dir_;
    Child child_;

  public:
    const int port;
};

struct Message {
    std::string topic;
    std::string payload;
    bool retained;
};

// A subscriber to `topic` on 127.0.0.1:port, QoS 1. A persistent one keeps its session on the
// broker, so that what is published while it reconnects waits for it.
class Subscriber {
  public:
    Subscriber(int port, const std::string& topic = "#", bool persistent = false,
               const std::string& id = "checker")
        : topic_(topic) {
        mosquitto_lib_init();
        mosq_ = mosquitto_new(persistent ? id.c_str() : nullptr, !persistent, this);
        mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->topic_.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
            static_cast<Subscriber*>(self)->subscribed_ = true;
        });
        mosquitto_message_callback_set(
            mosq_, [](mosquitto*, void* object, const mosquitto_message* m) {
                auto* self = static_cast<Subscriber*>(object);
                std::lock_guard lock(self->mutex_);
                self->messages_.push_back({m->topic,
                                           std::string(static_cast<const char*>(m->payload),
                                                       static_cast<std::size_t>(m->payloadlen)),
                                           m->retain});
            });
        mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
        mosquitto_connect(mosq_, "127.0.0.1", port, 10);
        mosquitto_loop_start(mosq_);
        WaitUntil([this] { return subscribed_.load(); }, 10s);
    }
    ~Subscriber() {
        mosquitto_disconnect(mosq_);
        mosquitto_loop_stop(mosq_, false);
        mosquitto_destroy(mosq_);
    }
    std::vector<Message> Messages(const std::string& topic = "") const {
        std::lock_guard lock(mutex_);
        std::vector<Message> selected;
        for (const auto& m : messages_)
            if (topic.empty() || m.topic == topic)
                selected.push_back(m);
        return selected;
    }
    std::size_t Count(const std::string& topic) const { return Messages(topic).size(); }

  private:
    std::string topic_;
    mosquitto* mosq_ = nullptr;
    std::atomic<bool> subscribed_{false};
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

// A field of a flat JSON object as its text: a string's characters (escapes as they stand),
// a number, true, false or null; nothing when the object lacks it.
inline std::optional<std::string> Field(const std::string& json, const std::string& name) {
    const std::regex string("\"" + name + "\":\"((?:[^\"\\\\]|\\\\.)*)\"");
    const std::regex other("\"" + name + "\":([^,}\"]+)");
    std::smatch m;
    if (std::regex_search(json, m, string))
        return m[1].str();
    if (std::regex_search(json, m, other))
        return m[1].str();
    return std::nullopt;
}

inline std::uint64_t SeqOf(const Message& m) {
    return std::stoull(Field(m.payload, "seq").value_or("0"));
}

}  // namespace tessaro::testing

// The subscriber of bench/publish/run.sh: takes every message of the topics it is given (QoS 1,
// a session the broker keeps while it is away) and notes when it came, in memory, so that its
// own work stays out of the times it measures. At SIGINT or SIGTERM it writes one line per
// message: the receive time (seconds since the epoch, with nanoseconds), the topic, the payload.
//
//   publish_bench_subscriber PORT OUTPUT TOPIC...
#include <mosquitto.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t gStop = 0;

struct Received {
    timespec at;
    std::string topic;
    std::string payload;
};

struct State {
    std::vector<std::string> topics;
    std::vector<Received> messages;
};

void OnConnect(mosquitto* m, void* object, int rc) {
    if (rc != 0)
        return;
    for (const auto& topic : static_cast<State*>(object)->topics)
        mosquitto_subscribe(m, nullptr, topic.c_str(), 1);
}

void OnMessage(mosquitto*, void* object, const mosquitto_message* message) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    static_cast<State*>(object)->messages.push_back(
        {now, message->topic,
         std::string(static_cast<const char*>(message->payload),
                     static_cast<std::size_t>(message->payloadlen))});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PORT OUTPUT TOPIC...\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    State state;
    for (int i = 3; i < argc; ++i)
        state.topics.emplace_back(argv[i]);
    state.messages.reserve(1 << 20);
    signal(SIGINT, [](int) { gStop = 1; });
    signal(SIGTERM, [](int) { gStop = 1; });

    mosquitto_lib_init();
    mosquitto* m = mosquitto_new("bench-checker", false, &state);
    mosquitto_connect_callback_set(m, OnConnect);
    mosquitto_message_callback_set(m, OnMessage);
    bool connected = mosquitto_connect(m, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS;
    while (gStop == 0) {
        if (!connected) {
            usleep(200 * 1000);
            connected = mosquitto_reconnect(m) == MOSQ_ERR_SUCCESS;
            continue;
        }
        if (mosquitto_loop(m, 100, 1) != MOSQ_ERR_SUCCESS)
            connected = false;
    }
    mosquitto_destroy(m);
    mosquitto_lib_cleanup();

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    for (const auto& r : state.messages)
        std::fprintf(out, "%lld.%09ld %s %s\n", static_cast<long long>(r.at.tv_sec), r.at.tv_nsec,
                     r.topic.c_str(), r.payload.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}

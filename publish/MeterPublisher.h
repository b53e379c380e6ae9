// One meter's publisher: its outbox and its own connection to the broker (libmosquitto), with
// its own last will, on a thread of its own.
//
// Every reading handed to Take goes to the outbox first and is then published on
// PREFIX/NAME/reading, QoS 1, not retained, in seq order. Once the broker acknowledges a
// reading (PUBACK), the outbox's acknowledged seq moves on, in order. The connection (client
// id PREFIX/NAME, clean session) carries the will "offline" (retained, QoS 1) on
// PREFIX/NAME/status; once connected it publishes "online" there (retained), the discovery
// config, and then everything the outbox holds that the broker has not acknowledged, oldest
// first, before the readings that come meanwhile. A lost connection is tried again after
// 0.5 s, 1 s, 2 s, 4 s, then every 5 s; readings wait in the outbox meanwhile. A broker that
// refuses the login or the client, or a certificate that does not verify, ends the publisher:
// Refusal() says why. A clean stop publishes "offline", waits (3 s at most) for the broker to
// acknowledge it and the readings before it, and disconnects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "publish/BrokerUrl.h"
#include "publish/MeterReading.h"
#include "publish/Outbox.h"
#include "publish/Topics.h"

struct mosquitto;

namespace tessaro::publish {

struct BrokerSettings {
    BrokerUrl url;
    std::string user;      // none when empty
    std::string password;  // with user; never printed
    std::string cafile;    // mqtts: the CA certificates; the system's when empty
    std::string prefix = "tessaro";
    bool discovery = true;
    std::string discoveryPrefix = "homeassistant";
    int keepAliveSeconds = 15;
};

class MeterPublisher : public ReadingSink {
  public:
    // Told every line worth saying on standard error (connected, broker down, readings
    // dropped), from any thread.
    using Say = std::function<void(const std::string& line)>;

    // `name` the meter's name in its topics, `meter` its protocol (for the discovery config).
    MeterPublisher(BrokerSettings settings, std::string name, std::string meter,
                   std::unique_ptr<Outbox> outbox, Say say);
    ~MeterPublisher() override;
    MeterPublisher(const MeterPublisher&) = delete;
    MeterPublisher& operator=(const MeterPublisher&) = delete;

    void Start();
    void Take(const MeterReading& reading) override;
    // The clean stop; the outbox keeps what was not acknowledged. Idempotent.
    void Stop();
    // Stop without waiting for its end, so that several publishers stop side by side.
    void BeginStop();

    // Why the broker refused this publisher for good; "" while it has not.
    std::string Refusal() const;
    bool Online() const;
    std::uint64_t Acked() const;
    const MeterTopics& Topics() const { return topics_; }

  private:
    struct InFlight {
        int mid;
        std::uint64_t seq;
        bool acked;
    };
    static void OnConnect(mosquitto* mosq, void* self, int rc);
    static void OnDisconnect(mosquitto* mosq, void* self, int rc);
    static void OnPublish(mosquitto* mosq, void* self, int mid);
    static void OnLog(mosquitto* mosq, void* self, int level, const char* text);

    void Run();
    mosquitto* NewClient();
    // Why the connection failed (rc from libmosquitto); sets refusal_ where it is for good.
    std::string FailureText(int rc);
    void PumpLocked();
    void PublishConfigLocked(const std::string& unit);
    void WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds time);

    const BrokerSettings settings_;
    const std::string name_;
    const std::string meter_;
    const MeterTopics topics_;
    Say say_;

    mutable std::mutex mutex_;  // everything below; taken before any of libmosquitto's own
    std::condition_variable wake_;
    std::unique_ptr<Outbox> outbox_;
    mosquitto* mosq_ = nullptr;  // while a connection is being made or is up
    bool online_ = false;        // CONNACK accepted
    bool stopping_ = false;
    bool started_ = false;
    std::chrono::steady_clock::time_point stopBy_{};
    int offlineMid_ = -1;
    bool offlineAcked_ = false;
    std::uint64_t sendNext_ = 1;
    std::deque<InFlight> inFlight_;
    std::vector<OutboxRecord> batch_;
    std::string configUnit_;  // the unit of the last discovery config sent (or to send)
    bool configSent_ = false;
    std::string refusal_;
    std::thread thread_;

    std::mutex logMutex_;  // a leaf: libmosquitto logs with its own locks held
    std::string lastError_;
};

}  // namespace tessaro::publish

#include "publish/MeterPublisher.h"

#include <mosquitto.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "publish/Discovery.h"

namespace tessaro::publish {
namespace {

using namespace std::chrono_literals;

// Readings in flight (published, not yet acknowledged) at most.
constexpr std::size_t kWindow = 64;
constexpr auto kFirstRetry = 500ms;
constexpr auto kLongestRetry = 5s;
constexpr auto kStopGrace = 3s;
// A connection the broker has not accepted by then (a host that drops the packets) is tried
// again.
constexpr auto kConnectTimeout = 10s;

void InitLibrary() {
    static const int once = mosquitto_lib_init();
    (void)once;
}

}  // namespace

MeterPublisher::MeterPublisher(BrokerSettings settings, std::string name, std::string meter,
                               std::unique_ptr<Outbox> outbox, Say say)
    : settings_(std::move(settings)),
      name_(std::move(name)),
      meter_(std::move(meter)),
      topics_(TopicsOf(settings_.prefix, name_, settings_.discoveryPrefix)),
      say_(std::move(say)),
      outbox_(std::move(outbox)) {
    InitLibrary();
    if (const OutboxRecord* newest = outbox_->Newest())
        configUnit_ = newest->unit;
}

MeterPublisher::~MeterPublisher() {
    Stop();
}

void MeterPublisher::Start() {
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    // The stop signals go to the program's own threads, which look at them; this thread
    // starts with them blocked.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigaddset(&stops, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::string MeterPublisher::Refusal() const {
    std::lock_guard lock(mutex_);
    return refusal_;
}

bool MeterPublisher::Online() const {
    std::lock_guard lock(mutex_);
    return online_;
}

std::uint64_t MeterPublisher::Acked() const {
    std::lock_guard lock(mutex_);
    return outbox_->Acked();
}

void MeterPublisher::Take(const MeterReading& reading) {
    std::lock_guard lock(mutex_);
    const std::string problem = outbox_->WriteProblem();
    const OutboxRecord& record = outbox_->Append(reading);
    if (const auto dropped = outbox_->TakeDropped(); dropped > 0) {
        say_("the outbox is full (" + std::to_string(outbox_->Bytes() / (1024 * 1024)) +
             " MB): dropped the " + std::to_string(dropped) + " oldest unsent readings");
    }
    if (outbox_->WriteProblem() != problem && !outbox_->WriteProblem().empty())
        say_(outbox_->WriteProblem() + "; readings are kept in memory meanwhile");
    if (settings_.discovery && !record.unit.empty() && record.unit != configUnit_) {
        configUnit_ = record.unit;
        if (online_)
            PublishConfigLocked(configUnit_);
    }
    PumpLocked();
}

void MeterPublisher::Stop() {
    BeginStop();
    if (thread_.joinable())
        thread_.join();
}

void MeterPublisher::BeginStop() {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            stopBy_ = std::chrono::steady_clock::now() + kStopGrace;
            if (online_ && mosq_ != nullptr) {
                mosquitto_publish(mosq_, &offlineMid_, topics_.status.c_str(), 7, "offline", 1,
                                  true);
            }
        }
    }
    wake_.notify_all();
}

// Publishes from the outbox while the window has room: first what the broker has not
// acknowledged, then each new reading as it comes.
void MeterPublisher::PumpLocked() {
    if (!online_ || stopping_ || mosq_ == nullptr)
        return;
    while (inFlight_.size() < kWindow && sendNext_ <= outbox_->LastSeq()) {
        outbox_->Read(sendNext_, kWindow - inFlight_.size(), batch_);
        if (batch_.empty()) {
            sendNext_ = outbox_->LastSeq() + 1;  // dropped by the limit meanwhile
            return;
        }
        for (const OutboxRecord& record : batch_) {
            const std::string payload = ReadingPayload(record);
            int mid = 0;
            const int rc =
                mosquitto_publish(mosq_, &mid, topics_.reading.c_str(),
                                  static_cast<int>(payload.size()), payload.data(), 1, false);
            if (rc != MOSQ_ERR_SUCCESS)
                return;  // the connection is going; the loop sees it
            inFlight_.push_back({mid, record.seq, false});
            sendNext_ = record.seq + 1;
        }
    }
}

void MeterPublisher::PublishConfigLocked(const std::string& unit) {
    if (mosq_ == nullptr)
        return;
    const std::string config = DiscoveryConfig(topics_, name_, meter_, unit);
    mosquitto_publish(mosq_, nullptr, topics_.config.c_str(), static_cast<int>(config.size()),
                      config.data(), 1, true);
    configSent_ = true;
}

void MeterPublisher::OnConnect(mosquitto* mosq, void* object, int rc) {
    auto* self = static_cast<MeterPublisher*>(object);
    std::lock_guard lock(self->mutex_);
    if (rc != 0) {
        // 3, the server unavailable, passes; the others are this client's own fault.
        if (rc != 3)
            self->refusal_ =
                std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
        return;
    }
    self->online_ = true;
    self->inFlight_.clear();
    self->sendNext_ = self->outbox_->Acked() + 1;
    mosquitto_publish(mosq, nullptr, self->topics_.status.c_str(), 6, "online", 1, true);
    if (self->settings_.discovery && !self->configUnit_.empty())
        self->PublishConfigLocked(self->configUnit_);
    const auto waiting = self->outbox_->Unacknowledged();
    self->say_("connected to " + self->settings_.url.Text() +
               (waiting > 0 ? "; sending " + std::to_string(waiting) + " readings from the outbox"
                            : std::string()));
    if (self->stopping_) {
        mosquitto_publish(mosq, &self->offlineMid_, self->topics_.status.c_str(), 7, "offline", 1,
                          true);
        return;
    }
    self->PumpLocked();
}

void MeterPublisher::OnDisconnect(mosquitto*, void* object, int) {
    auto* self = static_cast<MeterPublisher*>(object);
    std::lock_guard lock(self->mutex_);
    self->online_ = false;
    self->inFlight_.clear();
}

void MeterPublisher::OnPublish(mosquitto*, void* object, int mid) {
    auto* self = static_cast<MeterPublisher*>(object);
    std::lock_guard lock(self->mutex_);
    if (mid == self->offlineMid_)
        self->offlineAcked_ = true;
    for (InFlight& f : self->inFlight_) {
        if (f.mid == mid) {
            f.acked = true;
            break;
        }
    }
    std::uint64_t acked = 0;
    while (!self->inFlight_.empty() && self->inFlight_.front().acked) {
        acked = self->inFlight_.front().seq;
        self->inFlight_.pop_front();
    }
    if (acked > 0)
        self->outbox_->Acknowledge(acked);
    self->PumpLocked();
}

void MeterPublisher::OnLog(mosquitto*, void* object, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr)
        return;
    auto* self = static_cast<MeterPublisher*>(object);
    std::lock_guard lock(self->logMutex_);
    if (self->lastError_.empty() || std::strstr(text, "OpenSSL") != nullptr)
        self->lastError_ = text;
}

mosquitto* MeterPublisher::NewClient() {
    mosquitto* m = mosquitto_new(topics_.clientId.c_str(), true, this);
    if (m == nullptr)
        return nullptr;
    // This thread runs the loop; others publish, and libmosquitto wakes the loop for them.
    mosquitto_threaded_set(m, true);
    mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_max_inflight_messages_set(m, kWindow);
    mosquitto_will_set(m, topics_.status.c_str(), 7, "offline", 1, true);
    if (!settings_.user.empty()) {
        mosquitto_username_pw_set(
            m, settings_.user.c_str(),
            settings_.password.empty() ? nullptr : settings_.password.c_str());
    }
    if (settings_.url.tls) {
        if (!settings_.cafile.empty())
            mosquitto_tls_set(m, settings_.cafile.c_str(), nullptr, nullptr, nullptr, nullptr);
        else
            mosquitto_int_option(m, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        mosquitto_tls_opts_set(m, 1, nullptr, nullptr);  // SSL_VERIFY_PEER
        mosquitto_tls_insecure_set(m, false);            // the host name is checked too
    }
    mosquitto_connect_callback_set(m, &MeterPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m, &MeterPublisher::OnDisconnect);
    mosquitto_publish_callback_set(m, &MeterPublisher::OnPublish);
    mosquitto_log_callback_set(m, &MeterPublisher::OnLog);
    return m;
}

std::string MeterPublisher::FailureText(int rc) {
    std::string logged;
    {
        std::lock_guard lock(logMutex_);
        logged = lastError_;
    }
    if (rc == MOSQ_ERR_TLS || logged.find("OpenSSL") != std::string::npos) {
        if (logged.find("certificate verify failed") != std::string::npos) {
            std::lock_guard lock(mutex_);
            if (refusal_.empty())
                refusal_ =
                    "the broker's certificate does not verify (not signed by a trusted "
                    "CA, or not made out to " +
                    settings_.url.host + "): " + logged;
            return refusal_;
        }
        return "TLS failed" + (logged.empty() ? std::string() : ": " + logged);
    }
    if (rc == MOSQ_ERR_ERRNO && errno != 0)
        return std::strerror(errno);
    if (rc == MOSQ_ERR_ERRNO)
        return logged.empty() ? std::string("the connection failed") : logged;
    if (rc == MOSQ_ERR_EAI)
        return "the host name " + settings_.url.host + " is not known";
    if (rc == MOSQ_ERR_TIMEOUT)
        return "no answer within " + std::to_string(kConnectTimeout.count()) + " s";
    std::string text = mosquitto_strerror(rc);  // "The connection was lost."
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void MeterPublisher::WaitLocked(std::unique_lock<std::mutex>& lock,
                                std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        wake_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + 1s));
        outbox_->Maintain();
    }
}

void MeterPublisher::Run() {
    std::chrono::milliseconds retry = kFirstRetry;
    std::string said;
    std::unique_lock lock(mutex_);
    while (!stopping_ && refusal_.empty()) {
        lock.unlock();
        mosquitto* m = NewClient();
        {
            std::lock_guard log(logMutex_);
            lastError_.clear();
        }
        lock.lock();
        if (m == nullptr) {
            refusal_ = std::string("cannot make an MQTT client: ") + std::strerror(errno);
            break;
        }
        mosq_ = m;
        lock.unlock();

        // The connection is made in the loop, so that a stop is seen while it is being made.
        int rc = mosquitto_connect_async(m, settings_.url.host.c_str(), settings_.url.port,
                                         settings_.keepAliveSeconds);
        int error = errno;
        bool wasOnline = false;
        bool disconnecting = false;
        const auto giveUp = std::chrono::steady_clock::now() + kConnectTimeout;
        if (rc == MOSQ_ERR_SUCCESS) {
            while (true) {
                lock.lock();
                const int timeout = stopping_ || !online_ ? 100 : 1000;
                lock.unlock();
                rc = mosquitto_loop(m, timeout, 1);
                error = errno;
                lock.lock();
                outbox_->Maintain();
                wasOnline = wasOnline || online_;
                bool leave = rc != MOSQ_ERR_SUCCESS || !refusal_.empty();
                if (!leave && !wasOnline && std::chrono::steady_clock::now() >= giveUp) {
                    leave = true;
                    rc = MOSQ_ERR_TIMEOUT;
                }
                bool disconnect = false;
                if (!leave && stopping_) {
                    if (!online_)
                        leave = true;
                    else if (!disconnecting && ((offlineAcked_ && inFlight_.empty()) ||
                                                std::chrono::steady_clock::now() >= stopBy_))
                        disconnect = disconnecting = true;
                }
                lock.unlock();
                if (disconnect)
                    mosquitto_disconnect(m);
                if (leave)
                    break;
            }
        }
        errno = error;
        const std::string why = disconnecting && (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_SUCCESS)
                                    ? std::string()
                                    : FailureText(rc);
        lock.lock();
        mosq_ = nullptr;
        online_ = false;
        inFlight_.clear();
        lock.unlock();
        mosquitto_destroy(m);
        lock.lock();
        if (stopping_ || !refusal_.empty())
            break;
        if (wasOnline) {
            retry = kFirstRetry;
            said.clear();
            say_("lost the broker " + settings_.url.Text() + ": " + why +
                 "; readings wait in the outbox");
        } else if (why != said) {
            said = why;
            say_("cannot reach the broker " + settings_.url.Text() + ": " + why +
                 "; readings wait in the outbox, trying again");
        }
        WaitLocked(lock, retry);
        retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
    }
    outbox_->Maintain(true);
}

}  // namespace tessaro::publish

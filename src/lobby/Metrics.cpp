/*
 * Counts what the server does and writes it out as text in the Prometheus exposition format.
 * Counters are atomics in arrays indexed by enum value, raised with relaxed ordering; the refusal
 * reasons and the closed rooms' traffic sit behind a mutex instead, as they need more than one
 * atomic step. exposition() combines these counts with the Live figures its caller has gathered
 * and builds the whole page through a Writer. The name tables here turn array indices back into
 * label values, so their order has to follow the enums. No lock covers a whole page, so its
 * figures may come from slightly different moments.
 */
#include "lobby/Metrics.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace lobby {
namespace {

// `k` must be below 6. The last name is for requests whose kind could not be told, which request()
// puts in the last slot.
const char* kindName(size_t k) {
    static const char* names[] = {"list", "create", "join", "download", "upload", "unknown"};
    return names[k];
}

// A label value as the format wants it: backslash, double quote and line feed escaped.
std::string escaped(std::string_view v) {
    std::string out;
    for (const char c : v) {
        if (c == '\\' || c == '"') out.push_back('\\');
        // A line feed becomes two characters, a backslash and an n, and skips the push below,
        // since a real line feed would end the sample's line. A quote or backslash keeps itself
        // and only gains a backslash in front: a"b becomes a\"b.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Appends metric families to one string. Call family() once and then sample() for all of its
// series before starting the next family, since the format wants a family's lines together under
// its header. The help text is written as it stands, so it must hold no line feed or backslash.
class Writer {
public:
    void family(const char* name, const char* type, const char* help) {
        out_ += "# HELP ";
        out_ += name;
        out_ += ' ';
        out_ += help;
        out_ += "\n# TYPE ";
        out_ += name;
        out_ += ' ';
        out_ += type;
        out_ += '\n';
    }
    // `labels`: name, value, name, value...
    void sample(std::string_view name, std::initializer_list<std::string_view> labels, double v) {
        out_ += name;
        if (labels.size() > 0) {
            out_ += '{';
            bool first = true;
            // Steps by pairs, so `labels` must hold an even number of entries; an odd one would
            // read past the end. Only the values are escaped, the names are written as given.
            for (auto it = labels.begin(); it != labels.end(); it += 2) {
                if (!first) out_ += ',';
                first = false;
                out_ += *it;
                out_ += "=\"";
                out_ += escaped(*(it + 1));
                out_ += '"';
            }
            out_ += '}';
        }
        // Whole numbers below 1e15 in size are printed in full, others with six significant
        // digits. So 1234567 comes out as 1234567 and not as 1.23457e+06, which would make a
        // slowly growing counter seem to stand still, while 0.25 stays 0.25.
        char b[40];
        if (v == static_cast<double>(static_cast<int64_t>(v)) && v < 1e15 && v > -1e15)
            std::snprintf(b, sizeof b, " %lld\n", static_cast<long long>(v));
        else
            std::snprintf(b, sizeof b, " %.6g\n", v);
        out_ += b;
    }
    // For counters. An int would convert equally well to either overload and not compile, so
    // values of such types are cast to double by the caller.
    void sample(std::string_view name, std::initializer_list<std::string_view> labels, uint64_t v) {
        sample(name, labels, static_cast<double>(v));
    }
    // Moves the text out, so the Writer is finished after this call.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// A bucket's bound as its "le" label: 0.5 gives "0.5" and 1 gives "1". %g keeps six significant
// digits, so bounds that differ only beyond that would get the same label.
std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

}  // namespace

const char* outcomeName(Outcome o) {
    static const char* names[] = {"ok",           "malformed",          "bad_name",     "name_taken",
                                  "room_limit",   "address_room_limit", "no_room_port", "stopping",
                                  "no_such_room", "bad_password",       "backoff",      "busy",
                                  "not_stored",   "host_unreachable",   "draining"};
    // Stops the build when an Outcome is added without a name. It compares only the counts, so a
    // name put in the wrong place still compiles and would label another outcome's numbers.
    static_assert(std::size(names) == static_cast<size_t>(Outcome::Count));
    return names[static_cast<size_t>(o)];
}

// Adds on top of what is already there, so one object can sum many rooms; adding the same room's
// counts twice counts them twice.
void RelayTotals::add(const RelayCounts& c) {
    datagramsIn += c.datagramsIn.get();
    datagramsOut += c.datagramsOut.get();
    bytesIn += c.bytesIn.get();
    bytesOut += c.bytesOut.get();
}

Metrics::Metrics() = default;

// Counts one finished request twice over: by kind and outcome, and in the kind's latency
// histogram. `seconds` must not be negative, as it is converted to an unsigned number of
// microseconds.
void Metrics::request(std::optional<wire::RequestKind> kind, Outcome outcome, double seconds) {
    // No kind, or a value past the table, goes to the last slot, so the index stays in range
    // whatever a client sent.
    const size_t k = kind ? std::min(static_cast<size_t>(*kind), kKinds - 1) : kKinds - 1;
    requests_[k][static_cast<size_t>(outcome)].fetch_add(1, std::memory_order_relaxed);
    Histogram& h = latency_[k];
    size_t b = 0;
    // Finds the first bound that is not below `seconds`. A time equal to a bound belongs to that
    // bucket, as "le" means less than or equal.
    while (b < kBuckets.size() && seconds > kBuckets[b])
        ++b;
    // Only the one matching bucket is raised; exposition() does the adding up. A time above the
    // last bound raises no bucket and shows only in `count`, which becomes the +Inf bucket.
    if (b < kBuckets.size()) h.le[b].fetch_add(1, std::memory_order_relaxed);
    h.count.fetch_add(1, std::memory_order_relaxed);
    // Kept in whole microseconds so that an integer atomic will do; the fraction is cut off, so
    // 0.0123456 s adds 12345.
    h.sumMicros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::connection(ConnectionEvent e) {
    connections_[static_cast<size_t>(e)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::slot(Room::Event::Kind k) {
    const auto i = static_cast<size_t>(k);
    // Room events whose value lies past the array are not slot events and are not counted.
    if (i < slots_.size()) slots_[i].fetch_add(1, std::memory_order_relaxed);
}

namespace {
// Row 0 is create and row 1 everything else, the same order as the `handed` names in exposition().
// Callers should pass only creates and joins, since any other kind would be counted as a join.
size_t handedOnKind(wire::RequestKind k) {
    return k == wire::RequestKind::CreateRoom ? 0 : 1;
}
}  // namespace

void Metrics::forwarded(wire::RequestKind kind, Outcome outcome) {
    forwarded_[handedOnKind(kind)][static_cast<size_t>(outcome)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::peerAnswered(wire::RequestKind kind, Outcome outcome) {
    peerAnswered_[handedOnKind(kind)][static_cast<size_t>(outcome)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::refusedChanges(std::string_view reason, uint64_t n) {
    std::lock_guard<std::mutex> g(m_);
    // The lookup takes the string_view itself, so a std::string is made only the first time a
    // reason turns up. Each distinct reason becomes a series of its own on the page.
    const auto it = refusedChanges_.find(reason);
    if (it != refusedChanges_.end())
        it->second += n;
    else
        refusedChanges_.emplace(std::string(reason), n);
}

// Call once for a room, when its counts are final. exposition() writes live.relay as given and
// does not add `closed_`, so whoever fills Live must include closedRooms(), or the datagram totals
// would fall when a room ends.
void Metrics::roomClosed(const RelayCounts& c) {
    std::lock_guard<std::mutex> g(m_);
    closed_.add(c);
}

RelayTotals Metrics::closedRooms() const {
    // Copies under the lock, so the four sums belong together and none is caught halfway through a
    // roomClosed().
    std::lock_guard<std::mutex> g(m_);
    return closed_;
}

std::string Metrics::exposition(const Live& live) const {
    Writer w;
    w.family("driftwood_lobby_rooms", "gauge", "Rooms, by whether their map has been uploaded.");
    w.sample("driftwood_lobby_rooms", {"state", "open"}, static_cast<double>(live.roomsOpen));
    w.sample("driftwood_lobby_rooms", {"state", "awaiting_map"}, static_cast<double>(live.roomsAwaitingMap));
    w.family("driftwood_lobby_devices", "gauge", "Devices holding a slot in a room.");
    w.sample("driftwood_lobby_devices", {}, static_cast<double>(live.devices));

    w.family("driftwood_lobby_datagrams_total", "counter", "UDP datagrams on the rooms' ports.");
    w.sample("driftwood_lobby_datagrams_total", {"direction", "in"}, live.relay.datagramsIn);
    w.sample("driftwood_lobby_datagrams_total", {"direction", "out"}, live.relay.datagramsOut);
    w.family("driftwood_lobby_datagram_bytes_total", "counter",
             "Bytes of UDP datagrams on the rooms' ports.");
    w.sample("driftwood_lobby_datagram_bytes_total", {"direction", "in"}, live.relay.bytesIn);
    w.sample("driftwood_lobby_datagram_bytes_total", {"direction", "out"}, live.relay.bytesOut);

    w.family("driftwood_lobby_slot_events_total", "counter", "Devices taking and leaving room slots.");
    // Indexed like `slots_`, by the value of Room::Event::Kind, so the order must follow that
    // enum.
    static const char* slotNames[] = {"joined", "left", "timed_out", "returned"};
    for (size_t i = 0; i < slots_.size(); ++i)
        w.sample("driftwood_lobby_slot_events_total", {"event", slotNames[i]},
                 slots_[i].load(std::memory_order_relaxed));

    {
        // Held for the loop because refusedChanges() may insert into the map from another thread
        // meanwhile.
        std::lock_guard<std::mutex> g(m_);
        w.family("driftwood_lobby_refused_changes_total", "counter",
                 "World changes from devices that the rooms refused, by reason.");
        for (const auto& [reason, n] : refusedChanges_)
            w.sample("driftwood_lobby_refused_changes_total", {"reason", reason}, n);
    }

    w.family("driftwood_lobby_requests_total", "counter", "TCP requests, by kind and result.");
    for (size_t k = 0; k < kKinds; ++k)
        for (size_t o = 0; o < static_cast<size_t>(Outcome::Count); ++o) {
            const uint64_t n = requests_[k][o].load(std::memory_order_relaxed);
            // Combinations that never happened are left out to keep the page short, except outcome
            // 0, "ok", so that each kind has at least one series from the start. With 12 ok, 0
            // malformed and 3 busy, the lines are ok 12 and busy 3.
            if (n > 0 || o == 0)
                w.sample("driftwood_lobby_requests_total",
                         {"kind", kindName(k), "result", outcomeName(static_cast<Outcome>(o))}, n);
        }
    w.family("driftwood_lobby_request_duration_seconds", "histogram",
             "Time from a request's last byte to its reply, by kind.");
    for (size_t k = 0; k < kKinds; ++k) {
        const Histogram& h = latency_[k];
        // The format wants each bucket to include the smaller ones. Stored counts of 2, 0 and 5
        // with one slower request are written as 2, 2, 7 and then 8 for +Inf.
        uint64_t cumulative = 0;
        for (size_t b = 0; b < kBuckets.size(); ++b) {
            cumulative += h.le[b].load(std::memory_order_relaxed);
            w.sample("driftwood_lobby_request_duration_seconds_bucket",
                     {"kind", kindName(k), "le", number(kBuckets[b])}, cumulative);
        }
        // Loaded once and used for both +Inf and _count, which the format requires to be equal;
        // two loads could differ while requests come in.
        const uint64_t count = h.count.load(std::memory_order_relaxed);
        w.sample("driftwood_lobby_request_duration_seconds_bucket", {"kind", kindName(k), "le", "+Inf"},
                 count);
        w.sample("driftwood_lobby_request_duration_seconds_sum", {"kind", kindName(k)},
                 static_cast<double>(h.sumMicros.load(std::memory_order_relaxed)) / 1e6);
        w.sample("driftwood_lobby_request_duration_seconds_count", {"kind", kindName(k)}, count);
    }

    w.family("driftwood_lobby_connections", "gauge",
             "TCP connections open: waiting for their request, or being answered.");
    w.sample("driftwood_lobby_connections", {"state", "waiting"},
             static_cast<double>(live.connectionsWaiting));
    w.sample("driftwood_lobby_connections", {"state", "answering"},
             static_cast<double>(live.connectionsAnswering));
    w.family("driftwood_lobby_connections_total", "counter",
             "TCP connections accepted, refused for want of room, closed to make room for a newer one, or "
             "closed for taking too long.");
    // Indexed by the value of ConnectionEvent, as connection() stores them.
    static const char* connNames[] = {"accepted", "refused", "gave_way", "timed_out"};
    for (size_t i = 0; i < connections_.size(); ++i)
        w.sample("driftwood_lobby_connections_total", {"event", connNames[i]},
                 connections_[i].load(std::memory_order_relaxed));

    w.family("driftwood_lobby_password_checks_queued", "gauge",
             "Password checks waiting for a hashing thread.");
    w.sample("driftwood_lobby_password_checks_queued", {}, static_cast<double>(live.passwordQueue));
    w.family("driftwood_lobby_event_loop_heartbeat_age_seconds", "gauge",
             "Seconds since each event loop last ran its heartbeat (about 1 when healthy).");
    for (size_t i = 0; i < live.loopHeartbeatAge.size(); ++i)
        w.sample("driftwood_lobby_event_loop_heartbeat_age_seconds", {"loop", std::to_string(i)},
                 live.loopHeartbeatAge[i]);
    w.family("driftwood_lobby_limit", "gauge", "The limits the lobby runs with.");
    for (const auto& [name, v] : live.limits)
        w.sample("driftwood_lobby_limit", {"limit", name}, static_cast<double>(v));
    w.family("driftwood_lobby_draining", "gauge",
             "1 while the host takes no new rooms and waits for its rooms to end (SIGUSR1).");
    w.sample("driftwood_lobby_draining", {}, static_cast<double>(live.draining));
    // A host on its own leaves this whole group out instead of writing zeros, so a directory_up of
    // 0 can only mean a fleet whose directory does not answer.
    if (live.fleet) {
        const Live::Fleet& f = *live.fleet;
        w.family("driftwood_lobby_directory_up", "gauge",
                 "1 while the fleet's room directory (Redis) answers.");
        w.sample("driftwood_lobby_directory_up", {}, static_cast<double>(f.up));
        w.family(
            "driftwood_lobby_directory_renewals_total", "counter",
            "Times this host wrote its rooms and renewed its time-to-live in the directory, or failed to.");
        w.sample("driftwood_lobby_directory_renewals_total", {"result", "ok"}, f.renewals);
        w.sample("driftwood_lobby_directory_renewals_total", {"result", "failed"}, f.renewalsFailed);
        w.family("driftwood_lobby_directory_losses_total", "counter",
                 "Times the directory stopped answering.");
        w.sample("driftwood_lobby_directory_losses_total", {}, f.losses);
        w.family("driftwood_lobby_directory_hosts", "gauge", "Other hosts of the fleet, as last read.");
        w.sample("driftwood_lobby_directory_hosts", {}, static_cast<double>(f.hosts));
        w.family("driftwood_lobby_directory_rooms", "gauge", "Open rooms of the other hosts, as last read.");
        w.sample("driftwood_lobby_directory_rooms", {}, static_cast<double>(f.rooms));
        w.family("driftwood_lobby_directory_snapshot_age_seconds", "gauge",
                 "Seconds since the other hosts were last read (-1: never).");
        w.sample("driftwood_lobby_directory_snapshot_age_seconds", {}, f.snapshotAgeSeconds);
        static const char* handed[] = {"create", "join"};
        // Writes one of the two [kind][outcome] tables, leaving out zeros in the same way as the
        // request counts above.
        const auto handedOn = [&](const char* name, const char* help, const HandedOn& counts) {
            w.family(name, "counter", help);
            for (size_t k = 0; k < 2; ++k)
                for (size_t o = 0; o < static_cast<size_t>(Outcome::Count); ++o) {
                    const uint64_t n = counts[k][o].load(std::memory_order_relaxed);
                    if (n > 0 || o == 0)
                        w.sample(name, {"kind", handed[k], "result", outcomeName(static_cast<Outcome>(o))},
                                 n);
                }
        };
        handedOn("driftwood_lobby_forwarded_total",
                 "Creates and joins this host handed to the room's host, by how they ended.", forwarded_);
        handedOn("driftwood_lobby_peer_requests_total",
                 "Creates and joins other hosts of the fleet handed to this one, by how they ended.",
                 peerAnswered_);
        w.family("driftwood_lobby_peer_connections_refused_total", "counter",
                 "Connections to the host-to-host channel from addresses that are no host of the fleet.");
        w.sample("driftwood_lobby_peer_connections_refused_total", {}, f.peerRefused);
    }
    // A negative figure leaves the family out, here and for the maximum below, so no impossible
    // count reaches the page.
    if (live.openFds >= 0) {
        w.family("process_open_fds", "gauge", "Open file descriptors.");
        w.sample("process_open_fds", {}, static_cast<double>(live.openFds));
    }
    if (live.maxFds >= 0) {
        w.family("process_max_fds", "gauge", "Maximum number of open file descriptors.");
        w.sample("process_max_fds", {}, static_cast<double>(live.maxFds));
    }
    return w.take();
}

}  // namespace lobby

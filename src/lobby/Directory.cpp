/*
 * Keeps this host registered in a Redis directory shared by a fleet of lobby hosts, and keeps a
 * local view of the others. One worker thread owns the Redis connection: each turn it reconnects
 * if due, runs queued jobs, publishes changes to this host's rooms, and from time to time
 * refreshes the view and sweeps. Other threads hand it jobs through a queue guarded by m_ and read
 * the view under snapM_, so they do not wait on Redis. A submitted job ends in either its run or
 * its fail callback. While Redis is gone, jobs fail at once and the worker retries.
 */
#include "lobby/Directory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include "lobby/DirectoryScripts.h"

namespace lobby {
namespace {

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True only if the entire text is one number: "12a" fails although n has become 12 by then, so n
// counts only on true.
bool whole(std::string_view s, long long& n) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

uint32_t ipv4(const std::string& text) {
    uint32_t out = 0;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        const size_t dot = text.find('.', at);
        const std::string_view part =
            std::string_view(text).substr(at, dot == std::string::npos ? dot : dot - at);
        long long n = 0;
        if (!whole(part, n) || n < 0 || n > 255) return 0;
        out = out << 8 | static_cast<uint32_t>(n);
        ++parts;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4 ? out : 0;
}

// The form that refresh splits at the first four spaces, such as "o 3 1700000000000 167772161 Blue
// Raft". The name comes last so that spaces in it do no harm.
std::string roomValue(const HeldRoom& r) {
    return std::string(r.open ? "o " : "w ") + std::to_string(r.players) + " " +
           std::to_string(r.openedWallMs) + " " + std::to_string(r.creatorIp) + " " + r.name;
}

std::string script(const char* body) {
    return std::string(scripts::kCommon) + body;
}

const std::map<std::string, std::string>& scriptTexts() {
    static const std::map<std::string, std::string> texts = {
        {"publish", script(scripts::kPublish)}, {"reserve", script(scripts::kReserve)},
        {"release", script(scripts::kRelease)}, {"lookup", script(scripts::kLookup)},
        {"sweep", script(scripts::kSweep)},     {"leave", script(scripts::kLeave)}};
    return texts;
}

}  // namespace

std::string DirectoryAddress::text() const {
    return "redis://" + host + ":" + std::to_string(port) + (db ? "/" + std::to_string(db) : "");
}

std::optional<DirectoryAddress> parseDirectoryAddress(const std::string& url, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<DirectoryAddress> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::string scheme = "redis://";
    if (url.compare(0, scheme.size(), scheme) != 0) return fail("needs redis://HOST:PORT, not '" + url + "'");
    std::string rest = url.substr(scheme.size());
    if (rest.find('@') != std::string::npos)
        return fail(
            "takes no password: give it in DRIFTWOOD_DIRECTORY_PASSWORD, where no other user sees it");
    DirectoryAddress a;
    if (const size_t slash = rest.find('/'); slash != std::string::npos) {
        long long db = 0;
        if (!whole(std::string_view(rest).substr(slash + 1), db) || db < 0 || db > 1'000'000)
            return fail("needs a database number after the '/', not '" + rest.substr(slash + 1) + "'");
        a.db = static_cast<int>(db);
        rest.resize(slash);
    }
    if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
        long long port = 0;
        if (!whole(std::string_view(rest).substr(colon + 1), port) || port < 1 || port > 65535)
            return fail("needs a port from 1 to 65535, not '" + rest.substr(colon + 1) + "'");
        a.port = static_cast<int>(port);
        rest.resize(colon);
    }
    if (rest.empty() || rest.size() > 253 || !std::all_of(rest.begin(), rest.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
        }))
        return fail("needs a host name or IPv4 address, not '" + rest + "'");
    a.host = rest;
    return a;
}

bool validHostId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == ':' || c == '-';
    });
}

// The pointer goes into this snapshot's own vector, so the caller must keep the snapshot alive
// while using it.
const FleetRoom* FleetSnapshot::find(const std::string& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : &rooms[it->second];
}

// Owns one hiredis reply and frees it with all its elements, so text needed for longer must be
// copied out, as elementText does. r must not be null: isError and str read it unchecked.
struct Directory::ReplyPtr {
    explicit ReplyPtr(redisReply* r) : r(r) {}
    ~ReplyPtr() { freeReplyObject(r); }
    redisReply* r;
    bool isError() const { return r->type == REDIS_REPLY_ERROR; }
    std::string str() const {
        return r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR
                   ? std::string(r->str, r->len)
                   : std::string();
    }
};

namespace {

std::string elementText(const redisReply* r) {
    if (!r) return {};
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) return std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    return {};
}

// The field-value pairs of an HGETALL.
std::vector<std::pair<std::string, std::string>> pairs(const redisReply* r) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!r || r->type != REDIS_REPLY_ARRAY) return out;
    for (size_t i = 0; i + 1 < r->elements; i += 2)
        out.emplace_back(elementText(r->element[i]), elementText(r->element[i + 1]));
    return out;
}

}  // namespace

Directory::Directory(DirectorySettings settings, Rooms rooms, Say say, Say warn)
    : s_(std::move(settings)), rooms_(std::move(rooms)), say_(std::move(say)), warn_(std::move(warn)) {
    instance_ = std::random_device{}() | static_cast<uint64_t>(std::random_device{}()) << 32;
}

Directory::~Directory() {
    // Joining first means that the worker no longer uses ctx_ when it is freed. After an earlier
    // stop(true) this call returns at once.
    stop(false);
    if (ctx_) redisFree(ctx_);
}

void Directory::start() {
    thread_ = std::thread([this] { run(); });
}

// Must not be called from a callback on the worker thread, which would then join itself. Only the
// first call counts; its `leave` decides whether the worker takes this host out of the directory
// before it ends.
void Directory::stop(bool leave) {
    {
        std::lock_guard<std::mutex> g(m_);
        if (stopping_) return;
        stopping_ = true;
        leaving_ = leave;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const FleetSnapshot> Directory::snapshot() const {
    std::lock_guard<std::mutex> g(snapM_);
    // Past ttlMs the view counts as no view at all, so callers must handle null, as before the
    // first refresh.
    if (!snap_ || steadyMs() - snap_->readAtMs > s_.ttlMs) return nullptr;
    return snap_;
}

// Goes by the last refresh however old it is, unlike snapshot().
bool Directory::knownHost(uint32_t ip) const {
    std::lock_guard<std::mutex> g(snapM_);
    return std::find(hostIps_.begin(), hostIps_.end(), ip) != hostIps_.end();
}

Directory::Stats Directory::stats() const {
    Stats st;
    st.up = up_;
    st.renewals = renewals_;
    st.renewalsFailed = renewalsFailed_;
    st.losses = losses_;
    std::lock_guard<std::mutex> g(snapM_);
    if (snap_) {
        st.hosts = static_cast<int>(snap_->hosts.size());
        st.rooms = static_cast<int>(snap_->rooms.size());
        st.snapshotAgeSeconds = static_cast<double>(steadyMs() - snap_->readAtMs) / 1000.0;
    }
    return st;
}

// A job is refused while Redis is down, after stop, or when the queue holds maxJobs; fail then
// runs here, on the caller's thread and with m_ released. Otherwise its callbacks run on the
// worker thread.
void Directory::submit(Job j) {
    {
        std::unique_lock<std::mutex> g(m_);
        if (up_ && !stopping_ && jobs_.size() < s_.maxJobs) {
            jobs_.push_back(std::move(j));
            g.unlock();
            cv_.notify_all();
            return;
        }
    }
    j.fail();
}

void Directory::poke() {
    {
        std::lock_guard<std::mutex> g(m_);
        poked_ = true;
    }
    cv_.notify_all();
}

void Directory::setDraining(bool draining) {
    draining_ = draining;
    // At once: no front should pick this host from now on.
    {
        std::lock_guard<std::mutex> g(m_);
        // The draining flag is not part of the diff that publish makes, so without this it would
        // wait for the next change or renewal.
        hostChanged_ = true;
    }
    poke();
}

// The callback sits in a shared pointer because both the run and the fail lambda need it; only one
// of them is called. A failed script or an unexpected reply hands over a default Reservation, just
// as fail does.
void Directory::reserve(const std::string& name, uint32_t ip, int maxPerAddress,
                        std::vector<std::string> skip, std::function<void(Reservation)> done) {
    auto d = std::make_shared<std::function<void(Reservation)>>(std::move(done));
    submit({steadyMs(),
            [this, name, ip, maxPerAddress, skip, d] {
                Reservation res;
                std::vector<std::string> args = {s_.prefix,
                                                 name,
                                                 std::to_string(ip),
                                                 std::to_string(maxPerAddress),
                                                 std::to_string(s_.reservationMs),
                                                 std::to_string(s_.ttlMs)};
                args.insert(args.end(), skip.begin(), skip.end());
                const auto r = script("reserve", args);
                if (r && r->r->type == REDIS_REPLY_ARRAY && r->r->elements >= 1) {
                    const std::string what = elementText(r->r->element[0]);
                    long long port = 0;
                    if (what == "ok" && r->r->elements == 4 && whole(elementText(r->r->element[2]), port)) {
                        res.result = Reservation::Ok;
                        res.host = elementText(r->r->element[1]);
                        res.port = static_cast<int>(port);
                        res.peer = elementText(r->r->element[3]);
                    } else if (what == "taken") {
                        res.result = Reservation::Taken;
                    } else if (what == "address") {
                        long long held = 0;
                        if (r->r->elements > 1) whole(elementText(r->r->element[1]), held);
                        res.result = Reservation::AddressLimit;
                        res.held = static_cast<int>(held);
                    } else if (what == "full") {
                        res.result = Reservation::Full;
                    }
                }
                (*d)(std::move(res));
            },
            [d] { (*d)(Reservation{}); }});
}

void Directory::release(const std::string& host, int port, const std::string& name) {
    submit({steadyMs(),
            [this, host, port, name] {
                script("release", {s_.prefix, host, std::to_string(port), name});
            },
            [] {}});
}

void Directory::lookup(const std::string& name, std::function<void(std::optional<Found>)> done) {
    auto d = std::make_shared<std::function<void(std::optional<Found>)>>(std::move(done));
    submit({steadyMs(),
            [this, name, d] {
                const auto r = script("lookup", {s_.prefix, name});
                long long port = 0;
                if (r && r->r->type == REDIS_REPLY_ARRAY && r->r->elements == 3 &&
                    whole(elementText(r->r->element[1]), port))
                    return (*d)(Found{elementText(r->r->element[0]), elementText(r->r->element[2]),
                                      static_cast<int>(port)});
                (*d)(std::nullopt);
            },
            [d] { (*d)(std::nullopt); }});
}

namespace {

// A command's words as hiredis takes them (binary-safe, with their lengths).
struct Argv {
    // Keeps pointers into args, so those strings must outlive this object.
    explicit Argv(const std::vector<std::string>& args) {
        for (const std::string& a : args) {
            words.push_back(a.data());
            lens.push_back(a.size());
        }
    }
    int count() const { return static_cast<int>(words.size()); }
    std::vector<const char*> words;
    std::vector<size_t> lens;
};

}  // namespace

// Null means that there is no connection any more and ctx_ is null, so callers must look at ctx_
// again before going on. A Redis error comes back as a normal reply for the caller to check.
std::unique_ptr<Directory::ReplyPtr> Directory::command(const std::vector<std::string>& args) {
    if (!ctx_) return nullptr;
    Argv a(args);
    auto* r = static_cast<redisReply*>(redisCommandArgv(ctx_, a.count(), a.words.data(), a.lens.data()));
    if (!r) {
        // errstr lives in the context that lost() frees; the conversion to std::string copies it
        // first.
        lost(ctx_->errstr[0] ? ctx_->errstr : "no answer");
        return nullptr;
    }
    return std::make_unique<ReplyPtr>(r);
}

// Queues all commands and then reads the answers in order, so many hosts cost about one round
// trip. out[i] answers cmds[i]; on failure out is empty. An empty cmds succeeds without touching
// the network.
bool Directory::pipeline(const std::vector<std::vector<std::string>>& cmds,
                         std::vector<std::unique_ptr<ReplyPtr>>& out) {
    out.clear();
    if (!ctx_) return false;
    for (const auto& args : cmds) {
        Argv a(args);
        redisAppendCommandArgv(ctx_, a.count(), a.words.data(), a.lens.data());
    }
    for (size_t i = 0; i < cmds.size(); ++i) {
        void* r = nullptr;
        if (redisGetReply(ctx_, &r) != REDIS_OK || !r) {
            lost(ctx_->errstr[0] ? ctx_->errstr : "no answer");
            out.clear();
            return false;
        }
        out.push_back(std::make_unique<ReplyPtr>(static_cast<redisReply*>(r)));
    }
    return true;
}

// Null covers both a lost connection and a script error; ctx_ tells them apart.
std::unique_ptr<Directory::ReplyPtr> Directory::script(const char* name,
                                                       const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"EVALSHA", shas_[name], "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = command(argv);
    if (r && r->isError() && r->str().rfind("NOSCRIPT", 0) == 0) {
        // Redis forgot it (restarted, or SCRIPT FLUSH): send it whole, which loads it again.
        argv[0] = "EVAL";
        argv[1] = scriptTexts().at(name);
        r = command(argv);
    }
    if (r && r->isError()) {
        const std::string why = r->str();
        // A failure that repeats with the same text, as it may on every turn of the loop, is
        // logged once.
        if (why != lastScriptError_) warn_("directory: the " + std::string(name) + " step failed: " + why);
        lastScriptError_ = why;
        return nullptr;
    }
    return r;
}

// Runs on every connect, since the Redis that answers may have restarted or may not be the one
// that had the scripts.
bool Directory::loadScripts() {
    for (const auto& [name, text] : scriptTexts()) {
        const auto r = command({"SCRIPT", "LOAD", text});
        if (!r) return false;
        if (r->isError()) {
            lost("cannot load the " + name + " script: " + r->str());
            return false;
        }
        shas_[name] = r->str();
    }
    return true;
}

bool Directory::connect() {
    const timeval tv{static_cast<time_t>(s_.ioTimeoutMs / 1000),
                     static_cast<suseconds_t>(s_.ioTimeoutMs % 1000 * 1000)};
    redisContext* c = redisConnectWithTimeout(s_.address.host.c_str(), s_.address.port, tv);
    if (!c || c->err) {
        const std::string why = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        lost(why);
        return false;
    }
    // Set before the login steps because command() needs it. From here on a failure goes through
    // lost(), which frees it.
    ctx_ = c;
    redisSetTimeout(ctx_, tv);
    redisEnableKeepAlive(ctx_);
    const auto expectOk = [&](std::vector<std::string> args, const char* what) {
        const auto r = command(args);
        if (!r) return false;
        if (r->isError()) {
            lost(std::string(what) + ": " + r->str());
            return false;
        }
        return true;
    };
    if (!s_.password.empty() && !expectOk({"AUTH", s_.password}, "AUTH refused")) return false;
    if (s_.address.db && !expectOk({"SELECT", std::to_string(s_.address.db)}, "SELECT refused")) return false;
    if (!loadScripts()) return false;
    // What Redis still holds of this host is unknown after a gap, so the next publish sends
    // everything and refresh reads every host's rooms anew.
    needFull_ = true;
    published_.clear();
    publishedAddrs_.clear();
    roomsOf_.clear();
    // Last, as submit accepts jobs from this moment.
    up_ = true;
    return true;
}

// Closes the connection and fails everything queued. Connect attempts that fail end here too, so
// losses_ counts only drops from the up state, and the warning is given once per outage until a
// full publish succeeds.
void Directory::lost(const std::string& why) {
    if (ctx_) {
        redisFree(ctx_);
        ctx_ = nullptr;
    }
    const bool was = up_.exchange(false);
    if (was) ++losses_;
    if (!toldDown_) {
        toldDown_ = true;
        warn_("directory: " + std::string(everUp_ ? "lost " : "cannot reach ") + s_.address.text() + " (" +
              why + "); serving this host's rooms alone until it answers");
    }
    // up_ is already false, so no job can enter after the swap. The callbacks run without m_,
    // which a callback calling submit would need.
    std::deque<Job> failed;
    {
        std::lock_guard<std::mutex> g(m_);
        failed.swap(jobs_);
    }
    for (Job& j : failed)
        j.fail();
}

// Sends Redis the difference between the rooms held now and those in published_, the last state it
// accepted. The published maps take the new state only after success, so a failed publish is
// worked out and sent again on a later turn.
void Directory::publish(bool force) {
    if (!ctx_) return;
    const int64_t now = steadyMs();
    std::map<int, HeldRoom> current;
    for (HeldRoom& r : rooms_())
        current[r.port] = std::move(r);
    std::map<uint32_t, int> addrs;
    for (const auto& [port, r] : current)
        ++addrs[r.creatorIp];

    std::vector<std::string> removals, ups, addrChanges;
    int nRemovals = 0, nUps = 0, nAddrs = 0;
    for (const auto& [port, r] : published_) {
        // A room renamed on the same port counts as removed under its old name and is sent again
        // below under the new one.
        const auto it = current.find(port);
        if (it == current.end() || it->second.name != r.name) {
            removals.insert(removals.end(), {std::to_string(port), r.name});
            ++nRemovals;
        }
    }
    for (const auto& [port, r] : current) {
        const auto it = published_.find(port);
        if (needFull_ || it == published_.end() || !(it->second == r)) {
            ups.insert(ups.end(),
                       {std::to_string(port), roomValue(r), r.name, std::to_string(r.reservedPort)});
            ++nUps;
        }
    }
    // Counts are per creator address: one that had 2 rooms and now has 1 sends "1", one with none
    // left sends "0".
    for (const auto& [ip, n] : publishedAddrs_)
        if (!addrs.count(ip)) {
            addrChanges.insert(addrChanges.end(), {std::to_string(ip), "0"});
            ++nAddrs;
        }
    for (const auto& [ip, n] : addrs) {
        const auto it = publishedAddrs_.find(ip);
        if (needFull_ || it == publishedAddrs_.end() || it->second != n) {
            addrChanges.insert(addrChanges.end(), {std::to_string(ip), std::to_string(n)});
            ++nAddrs;
        }
    }
    // With nothing changed, a call still goes out each renewMs so that the host's entry does not
    // run out after ttlMs.
    if (!force && !needFull_ && nRemovals + nUps + nAddrs == 0 && now - lastRenewMs_ < s_.renewMs) return;

    std::vector<std::string> args = {
        s_.prefix,
        s_.hostId,
        std::to_string(s_.ttlMs),
        std::to_string(s_.reservationMs),
        needFull_ ? "1" : "0",
        s_.peer,
        s_.lobby ? "1" : "0",
        std::to_string(s_.firstPort),
        std::to_string(s_.lastPort),
        std::to_string(s_.maxRooms),
        draining_ ? "1" : "0",
        std::to_string(instance_ % 1'000'000'000 + static_cast<uint64_t>(now % 1000)),
        std::to_string(nRemovals),
        std::to_string(nUps),
        std::to_string(nAddrs)};
    // The lists hold two, four and two words per entry; with the three counts above, the script
    // can tell where each ends. The order must match kPublish.
    args.insert(args.end(), removals.begin(), removals.end());
    args.insert(args.end(), ups.begin(), ups.end());
    args.insert(args.end(), addrChanges.begin(), addrChanges.end());
    const auto r = script("publish", args);
    if (!r) {
        ++renewalsFailed_;
        return;
    }
    const bool wasFull = needFull_;
    published_ = std::move(current);
    publishedAddrs_ = std::move(addrs);
    needFull_ = false;
    lastRenewMs_ = now;
    ++renewals_;
    if (r->r->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < r->r->elements; ++i) {
            const std::string name = elementText(r->r->element[i]);
            if (doubled_.insert(name).second)
                warn_("directory: another host holds a room named \"" + name +
                      "\" as well; joins through other hosts reach that one");
        }
    // toldDown_ is reset here and not in connect, so a Redis that accepts the connection but not
    // the publish does not set off the same warning at each retry.
    if (wasFull) {
        toldDown_ = false;
        say_(std::string("directory: ") + (everUp_ ? "back at " : "joined ") + s_.address.text() +
             " as host " + s_.hostId + " (host-to-host channel " + s_.peer + "), " +
             std::to_string(published_.size()) + " rooms registered");
        everUp_ = true;
    }
}

// Rebuilds the view of the other hosts in two pipelined rounds: the host entries first, then the
// room lists of hosts whose ver has changed. A connection lost on the way returns early and leaves
// the former snapshot in place, to age out by ttlMs.
void Directory::refresh() {
    const int64_t now = steadyMs();
    const auto members = command({"SMEMBERS", s_.prefix + "hosts"});
    if (!members) return;
    std::vector<std::string> ids;
    if (members->r->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < members->r->elements; ++i) {
            std::string id = elementText(members->r->element[i]);
            if (id != s_.hostId) ids.push_back(std::move(id));
        }
    // A fixed order, so that when two hosts hold the same name the same one wins at each refresh:
    // byName.emplace below keeps the first.
    std::sort(ids.begin(), ids.end());
    std::vector<std::vector<std::string>> cmds;
    for (const std::string& id : ids)
        cmds.push_back({"HGETALL", s_.prefix + "host:" + id});
    std::vector<std::unique_ptr<ReplyPtr>> hostReplies;
    if (!pipeline(cmds, hostReplies)) return;

    auto snap = std::make_shared<FleetSnapshot>();
    std::vector<std::string> vers, stale;
    for (size_t i = 0; i < ids.size(); ++i) {
        FleetHost h;
        h.id = ids[i];
        std::string ver;
        long long n = 0;
        for (const auto& [k, v] : pairs(hostReplies[i]->r)) {
            if (k == "peer") h.peer = v;
            if (k == "lobby") h.lobby = v == "1";
            if (k == "draining") h.draining = v == "1";
            if (k == "first" && whole(v, n)) h.firstPort = static_cast<int>(n);
            if (k == "last" && whole(v, n)) h.lastPort = static_cast<int>(n);
            if (k == "max" && whole(v, n)) h.maxRooms = static_cast<int>(n);
            if (k == "ver") ver = v;
        }
        if (h.peer.empty()) continue;  // gone (its time ran out) or not yet whole
        h.peerIp = ipv4(h.peer.substr(0, h.peer.rfind(':')));
        const auto cached = roomsOf_.find(h.id);
        if (cached == roomsOf_.end() || cached->second.first != ver || ver.empty()) stale.push_back(h.id);
        // Grows in step with snap->hosts, so the same index serves both; hosts skipped above enter
        // neither.
        vers.push_back(ver);
        snap->hosts.push_back(std::move(h));
    }
    cmds.clear();
    for (const std::string& id : stale)
        cmds.push_back({"HGETALL", s_.prefix + "rooms:" + id});
    std::vector<std::unique_ptr<ReplyPtr>> roomReplies;
    if (!pipeline(cmds, roomReplies)) return;
    for (size_t i = 0; i < stale.size(); ++i) {
        std::vector<FleetRoom> rooms;
        // Counts every entry, those not listed included, so h.rooms can be higher than the number
        // of rooms the snapshot shows for that host.
        int all = 0;
        for (const auto& [port, v] : pairs(roomReplies[i]->r)) {
            // STATE PLAYERS OPENED_MS CREATOR_IP NAME
            ++all;
            size_t at = 0;
            std::string f[4];
            bool ok = true;
            // Takes four fields up to a space each; `at` then stands at the name, which keeps its
            // own spaces.
            for (std::string& field : f) {
                const size_t sp = v.find(' ', at);
                if (sp == std::string::npos) {
                    ok = false;
                    break;
                }
                field = v.substr(at, sp - at);
                at = sp + 1;
            }
            long long p = 0, players = 0, opened = 0;
            if (!ok || f[0] != "o" || !whole(port, p) || !whole(f[1], players) || !whole(f[2], opened))
                continue;
            FleetRoom r;
            r.name = v.substr(at);
            r.port = static_cast<int>(p);
            r.players = static_cast<int>(players);
            r.openedWallMs = opened;
            rooms.push_back(std::move(r));
        }
        // Always found: ids enter stale only together with their host.
        const auto h = std::find_if(snap->hosts.begin(), snap->hosts.end(),
                                    [&](const FleetHost& x) { return x.id == stale[i]; });
        const std::string ver = vers[static_cast<size_t>(h - snap->hosts.begin())];
        // If ver moved on between the two reads, the rooms are kept under the older one and get
        // read again next time.
        roomsOf_[stale[i]] = {ver, std::move(rooms)};
        roomCounts_[stale[i]] = all;
    }
    for (auto it = roomsOf_.begin(); it != roomsOf_.end();) {
        const bool live = std::any_of(snap->hosts.begin(), snap->hosts.end(),
                                      [&](const FleetHost& x) { return x.id == it->first; });
        if (!live) roomCounts_.erase(it->first);
        it = live ? std::next(it) : roomsOf_.erase(it);
    }
    std::vector<uint32_t> ips;
    for (size_t i = 0; i < snap->hosts.size(); ++i) {
        FleetHost& h = snap->hosts[i];
        h.rooms = roomCounts_[h.id];
        ips.push_back(h.peerIp);
        for (const FleetRoom& r : roomsOf_[h.id].second) {
            snap->byName.emplace(r.name, snap->rooms.size());
            snap->rooms.push_back(r);
            snap->rooms.back().host = i;
        }
    }
    snap->readAtMs = now;
    lastRefreshMs_ = now;
    // Only the swap is done under the lock. Readers that took the previous snapshot keep it alive
    // through their shared_ptr.
    std::lock_guard<std::mutex> g(snapM_);
    snap_ = std::move(snap);
    hostIps_ = std::move(ips);
}

// The cursor lives across turns. lastSweepMs_ moves only when a pass ends, so an unfinished pass
// goes on at the next turn without waiting for sweepMs.
void Directory::sweep() {
    // A few batches at a time; the rest at the next turn.
    for (int batch = 0; batch < 20; ++batch) {
        const auto r = script("sweep", {s_.prefix, sweepCursor_, "500", std::to_string(s_.reservationMs)});
        if (!r) return;
        sweepCursor_ = r->str().empty() ? elementText(r->r) : r->str();
        if (sweepCursor_ == "0" || sweepCursor_.empty()) {
            sweepCursor_ = "0";
            lastSweepMs_ = steadyMs();
            return;
        }
    }
}

void Directory::leave() {
    if (script("leave", {s_.prefix, s_.hostId})) say_("directory: host " + s_.hostId + " left the fleet");
}

// m_ is held at the top of the loop and while deciding to wait, and released for all Redis traffic
// and callbacks.
void Directory::run() {
    std::unique_lock<std::mutex> g(m_);
    while (!stopping_) {
        // Cleared before the work starts, so a poke that comes during it is still seen by the wait
        // below.
        poked_ = false;
        const bool hostChanged = std::exchange(hostChanged_, false);
        g.unlock();
        const int64_t now = steadyMs();
        if (!ctx_ && now - lastTryMs_ >= s_.retryMs) {
            lastTryMs_ = now;
            if (connect()) publish(true);
        }
        if (ctx_) {
            std::deque<Job> jobs;
            {
                std::lock_guard<std::mutex> jg(m_);
                jobs.swap(jobs_);
            }
            for (Job& j : jobs) {
                // An earlier job may have lost the connection or used up the time, so both are
                // checked anew for each one.
                if (ctx_ && steadyMs() - j.queuedMs <= s_.jobWaitMs)
                    j.run();
                else
                    j.fail();
            }
            publish(hostChanged);
            if (ctx_ && steadyMs() - lastRefreshMs_ >= s_.refreshMs) refresh();
            if (ctx_ && steadyMs() - lastSweepMs_ >= s_.sweepMs) sweep();
        }
        g.lock();
        if (stopping_) break;
        // Without a connection it sleeps for what is left of retryMs: 2,000 ms with the last try
        // 500 ms ago gives 1,500. The floor of 10 ms keeps an overdue retry from spinning.
        const int64_t wait =
            ctx_ ? s_.publishMs : std::max<int64_t>(10, s_.retryMs - (steadyMs() - lastTryMs_));
        cv_.wait_for(g, std::chrono::milliseconds(wait),
                     [&] { return stopping_ || poked_ || !jobs_.empty(); });
    }
    const bool leaving = leaving_;
    // submit refuses jobs once stopping_ is set, so these are the last ones.
    std::deque<Job> left;
    left.swap(jobs_);
    g.unlock();
    for (Job& j : left)
        j.fail();
    if (leaving && ctx_) leave();
    up_ = false;
}

}  // namespace lobby

// The lobby requests against a real driftwood-lobby, and against a bare loopback socket where the
// lobby itself would never misbehave (silence, odd codes, a reply in pieces, a closed connection).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../lobby/LobbyHarness.h"
#include "formats/wire/LobbyMessages.h"
#include "network/ClientTCP.h"
#include "network/NetworkSettings.h"
#include "support/EngineFixture.h"
#include "support/LoopbackSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loopback listener on a port the system picks; it answers only what the test tells it to.
class RawServer : public LoopbackSocket {
public:
    // The listener is non-blocking, so accept() on an empty queue comes back at once and a test
    // can poll it between client steps.
    explicit RawServer(int backlog = 4) : LoopbackSocket(SOCK_STREAM | SOCK_NONBLOCK, backlog) {}
    ~RawServer() {
        // Only the accepted connection is closed here; the listening fd comes from the base class.
        if (peer_ >= 0) ::close(peer_);
    }
    // Takes the waiting connection, if any.
    bool accept() {
        // One connection is held at a time: while peer_ is set nothing more is taken from the
        // queue, so repeated calls are harmless. The flag has to be given again because on Linux
        // an accepted socket does not inherit it from the listener, and received() would block
        // without it.
        if (peer_ < 0) peer_ = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
        return peer_ >= 0;
    }
    // What the client sent so far.
    const std::vector<uint8_t>& received() {
        uint8_t buf[4096];
        // Reads until recv has nothing more to give, whether that means no data yet or a closed
        // stream. The bytes pile up in in_, so callers can poll the total size and need not care
        // how the client's writes were split.
        if (accept())
            for (ssize_t n; (n = ::recv(peer_, buf, sizeof buf, 0)) > 0;)
                in_.insert(in_.end(), buf, buf + n);
        return in_;
    }
    void send(std::span<const uint8_t> bytes) {
        // A fatal assertion in a helper returns only from the helper: the test is marked failed
        // but its body carries on after the call.
        ASSERT_TRUE(accept());
        // The whole span has to go out in one non-blocking call, so it must fit the socket's
        // buffer. MSG_NOSIGNAL turns a write to a closed connection into an error return instead
        // of a SIGPIPE that would end the test process.
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    void closePeer() {
        ::close(peer_);
        // Marks the slot empty, so the destructor does not close the descriptor a second time and
        // accept() may take a new connection. A connection must have been accepted before this is
        // called.
        peer_ = -1;
    }

private:
    int peer_ = -1;
    std::vector<uint8_t> in_;
};

// Drives requests by hand in the role of their owner. The port and time-out they read are statics
// shared by the whole process, so a test sets them before it builds a request and TearDown puts
// them back.
class LobbyRequestsTest : public EngineFixture {
protected:
    void TearDown() override {
        NetworkSettings::MASTER_IP = "127.0.0.1";
        NetworkSettings::MASTER_PORT = 12345;
        // Tests shorten this so that a time-out takes a fraction of the usual wait; left short, it
        // would end requests early in whichever test runs next.
        ClientTCP::replyTimeoutSeconds = ClientTCP::kReplyTimeoutSeconds;
        EngineFixture::TearDown();
    }
    // Advances `r` (as its owner would, once a frame) until `done` or the wall-clock limit.
    static bool advanceUntil(ClientTCP& r, const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            // The step comes before the check, so `done` sees the result of at least one update,
            // even for a request that was already over.
            r.updateTCP();
            if (done()) return true;
            ::usleep(2000);
        }
        return false;
    }
    // True means only that the request is no longer Pending, so an Error counts as finished too;
    // callers check `state` afterwards.
    static bool finish(ClientTCP& r) {
        return advanceUntil(r, [&] { return r.state != RoomRequestState::Pending; });
    }
    int countLog(const std::string& line) { return countLogLines(eng(), line); }
    bool logged(const std::string& line) { return countLog(line) > 0; }
    bool loggedStart(const std::string& start) {
        // rfind with position 0 matches at the start of the line only. It serves lines whose tail
        // varies, such as one that ends in a port number.
        for (const std::string& l : eng().log.recent())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
};

// The listener is destroyed on return, after its port number has been copied out, so a connection
// to that port meets no listener and is refused.
int freedPort() {
    RawServer gone;
    return gone.port;
}

// Covers three kinds of silence: a refused connection, an accepted one that gets no reply, and one
// that never gets established. The value of `st` tells them apart, since `state` ends as Error in
// each.
TEST_F(LobbyRequestsTest, ARequestNobodyAnswersEndsInErrorWithoutEverHoldingAFrame) {
    // Refused at once.
    NetworkSettings::MASTER_PORT = freedPort();
    TCPRequestGetRoomsList refused;
    ASSERT_TRUE(finish(refused));
    EXPECT_EQ(refused.state, RoomRequestState::Error);
    EXPECT_EQ(refused.st, NetState::ConnectionFailed);
    EXPECT_TRUE(logged("TCP - failed (port " + std::to_string(NetworkSettings::MASTER_PORT) + ")"));

    // Applies to both requests below, the silent one and the hanging one.
    ClientTCP::replyTimeoutSeconds = 0.4;
    // Accepted, and then silence.
    RawServer silent;
    NetworkSettings::MASTER_PORT = silent.port;
    TCPRequestCreateRoom quiet;
    quiet.name = "abc";
    // received() accepts as well as reads, so polling it here is what takes the client's
    // connection.
    ASSERT_TRUE(advanceUntil(quiet, [&] { return silent.received().size() == 10; }));
    EXPECT_EQ(quiet.st, NetState::Ready);
    ASSERT_TRUE(finish(quiet));
    EXPECT_EQ(quiet.state, RoomRequestState::Error);
    EXPECT_TRUE(logged("TCP - no complete reply in 0.4 s (port " + std::to_string(silent.port) + ")"));

    // A listener whose queue is full lets the connection hang half-open: every step must still
    // come back at once, and the wait is reported once, not every frame.
    RawServer full(0);
    // The fillers take up the queue and are never accepted. They stay in the vector until the test
    // ends, because a filler that went away could make room for the request under test.
    std::vector<std::unique_ptr<TcpClient>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<TcpClient>());
        fillers.back()->connect("127.0.0.1", full.port);
    }
    NetworkSettings::MASTER_PORT = full.port;
    TCPRequestJoinRoom hanging;
    double slowest = 0;
    int steps = 0;
    const auto began = Clock::now();
    // The five seconds only stop a request that never gives up; the 0.4 s time-out should end the
    // loop long before.
    while (hanging.state == RoomRequestState::Pending && Clock::now() - began < std::chrono::seconds(5)) {
        const auto t0 = Clock::now();
        hanging.updateTCP();
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
        ++steps;
        ::usleep(2000);
    }
    EXPECT_EQ(hanging.state, RoomRequestState::Error);
    // Still Connecting, unlike the refused case: the time-out ended the request, not an answer
    // from the network.
    EXPECT_EQ(hanging.st, NetState::Connecting);
    // With a 2 ms pause per round, 0.4 s has room for up to about 200 steps. A blocking connect
    // would give only a few, and one of them would break the 0.05 s limit below.
    EXPECT_GT(steps, 20);
    EXPECT_LT(slowest, 0.05);
    EXPECT_EQ(countLog("TCP - NOT ready "), 1);
}

TEST_F(LobbyRequestsTest, AReplyInThreeFragmentsCompletesOnTheThird) {
    RawServer srv;
    NetworkSettings::MASTER_PORT = srv.port;
    TCPRequestGetRoomsList list;
    ASSERT_TRUE(advanceUntil(list, [&] { return srv.received().size() == 10; }));
    const std::vector<uint8_t> reply = wire::encodeRoomList({{"abc", 1, 4, 7}, {"raft", 2, 8, 30}});
    const size_t total = reply.size();
    const std::span<const uint8_t> all(reply);
    // Offsets where the reply is cut, giving pieces of 9, 8 and total - 17 bytes. cuts[i + 1] is
    // also what the client holds after piece i: for i = 1 it gets bytes 9 to 16, logs a fragment
    // of 8 at offset 9, and curLen becomes 17.
    const size_t cuts[] = {0, 9, 17, total};
    for (int i = 0; i < 3; ++i) {
        srv.send(all.subspan(cuts[i], cuts[i + 1] - cuts[i]));
        // Each piece must be read before the next is sent; otherwise TCP may hand over two of them
        // in a single read and the fragment lines would differ.
        ASSERT_TRUE(advanceUntil(list, [&] { return list.curLen == static_cast<int32_t>(cuts[i + 1]); }));
        EXPECT_EQ(list.state, i < 2 ? RoomRequestState::Pending : RoomRequestState::Ready);
        EXPECT_TRUE(logged("Fragment size - " + std::to_string(cuts[i + 1] - cuts[i]) + " cur ofs " +
                           std::to_string(cuts[i]) + " packet size " + std::to_string(total)));
    }
    EXPECT_EQ(list.packetLen, static_cast<int32_t>(total));
    ASSERT_EQ(list.rooms.size(), 2u);
    EXPECT_EQ(list.rooms[1].name, "raft");
    // The rooms were encoded without giving a password flag, yet they are read back as protected.
    EXPECT_TRUE(list.rooms[0].isPassword);
    EXPECT_TRUE(logged("onDataReady: ROOMS LIST"));
    EXPECT_TRUE(logged("ROOM - abc playes 1 max 4 time 7"));
    EXPECT_TRUE(logged("ROOM - raft playes 2 max 8 time 30"));
}

TEST_F(LobbyRequestsTest, AMapThatHasArrivedIsTakenInOneStepNotOneFragmentAFrame) {
    RawServer srv;
    TCPGetMapData get(srv.port, "pw");
    ASSERT_TRUE(advanceUntil(get, [&] { return !srv.received().empty(); }));
    // A repeating pattern rather than zeros, so that a lost or misplaced piece shows up: byte 300,
    // for instance, must be 44.
    std::vector<uint8_t> map(60000);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint8_t>(i);
    srv.send(wire::encodeMapReply(map));
    ::usleep(50000);
    // A single call instead of finish(): after the pause the bytes should be waiting, and this one
    // step has to take them all.
    get.updateTCP();
    EXPECT_EQ(get.state, RoomRequestState::Ready);
    // The size is compared first, which keeps std::equal from reading past a shorter result.
    EXPECT_TRUE(get.mapBytes().size() == map.size() &&
                std::equal(map.begin(), map.end(), get.mapBytes().begin()));
}

TEST_F(LobbyRequestsTest, EachRequestTakesOnlyItsOwnRepliesAndAClosedConnectionIsAnError) {
    // Long enough for a row to be seen still Pending after its extra steps, short enough to wait
    // out the time-out in the rows that need it.
    ClientTCP::replyTimeoutSeconds = 1.0;
    const uint32_t unknown = wire::fourcc("XXXX");
    struct Case {
        const char* what;
        std::function<std::unique_ptr<ClientTCP>(int port)> make;
        std::vector<uint8_t> reply;
        RoomRequestState outcome;  // Pending: complete but not taken, waits for the time-out
        // The start of the log line to look for, or null when the row expects none.
        const char* line;
    };
    // List, create and join read the lobby's port from the settings, so it is set before they are
    // built; upload and download talk to a room and take its port as an argument.
    const auto list = [](int p) {
        NetworkSettings::MASTER_PORT = p;
        return std::unique_ptr<ClientTCP>(new TCPRequestGetRoomsList);
    };
    const auto create = [](int p) {
        NetworkSettings::MASTER_PORT = p;
        auto r = std::make_unique<TCPRequestCreateRoom>();
        r->name = "abc";
        return std::unique_ptr<ClientTCP>(std::move(r));
    };
    const auto join = [](int p) {
        NetworkSettings::MASTER_PORT = p;
        auto r = std::make_unique<TCPRequestJoinRoom>();
        r->name = "abc";
        return std::unique_ptr<ClientTCP>(std::move(r));
    };
    const auto upload = [](int p) { return std::unique_ptr<ClientTCP>(new TCPSendMapToRoom(p, {1, 2, 3})); };
    const auto download = [](int p) { return std::unique_ptr<ClientTCP>(new TCPGetMapData(p, "pw")); };
    // An odd code is an error to create, but list, upload and download leave it alone and run into
    // the time-out. In the oversized row the four bytes after the code are a little-endian length:
    // 0, 0, 0, 0x7f is 0x7f000000, or 2130706432, which must be refused from the header alone as
    // no such data follows.
    const Case cases[] = {
        {"list, odd code", list, wire::encodeBareReply(unknown), RoomRequestState::Pending, nullptr},
        {"create, odd code", create, wire::encodeBareReply(unknown), RoomRequestState::Error,
         "unknown packet"},
        {"create, name taken", create, wire::encodeBareReply(wire::kCodeAlreadyExists),
         RoomRequestState::Error, "RooM Already Exists"},
        {"join, a create's reply", join, wire::encodePortsReply(wire::kCodeRoomCreated, 1, 2),
         RoomRequestState::Error, "unknown packet"},
        {"join, wrong password", join, wire::encodeBareReply(wire::kCodeBadPassword), RoomRequestState::Error,
         "RooM password bad"},
        {"upload, odd code", upload, wire::encodeBareReply(unknown), RoomRequestState::Pending, nullptr},
        {"upload, refused", upload, wire::encodeBareReply(wire::kCodeAlreadyExists), RoomRequestState::Error,
         "Map uploading error"},
        {"download, odd code", download, wire::encodeBareReply(unknown), RoomRequestState::Pending, nullptr},
        {"download, wrong password", download, wire::encodeBareReply(wire::kCodeBadPassword),
         RoomRequestState::Error, "RooM password bad"},
        {"download, longer than any map",
         download,
         {'M', 'P', 'D', 'T', 0, 0, 0, 0x7f},
         RoomRequestState::Error,
         "TCP - a reply of 2130706432 bytes is more than a room's map can be (port "},
        {"join, ports missing", join, wire::encodeBareReply(wire::kCodeRoomJoined), RoomRequestState::Error,
         "TCP - bad RJSC reply: message ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several rows expect the same line, such as "unknown packet", so a line left by an
        // earlier row must not satisfy a later one.
        eng().log.clearRecent();
        RawServer srv;
        std::unique_ptr<ClientTCP> r = c.make(srv.port);
        ASSERT_TRUE(advanceUntil(*r, [&] { return !srv.received().empty(); }));
        srv.send(c.reply);
        // Waits on the byte count and not on `state`, because in a Pending row the state does not
        // change when the reply is complete.
        ASSERT_TRUE(advanceUntil(*r, [&] { return r->curLen == static_cast<int32_t>(c.reply.size()); }));
        // Further steps give a reply that should be ignored the chance to be taken by mistake, and
        // show that an Error stays one.
        for (int i = 0; i < 5; ++i)
            r->updateTCP();
        EXPECT_EQ(r->state, c.outcome);
        if (c.line) {
            EXPECT_TRUE(loggedStart(c.line)) << eng().log.recentVector().back();
        }
        // An ignored reply does not settle the request; it has to end by the time-out.
        if (c.outcome == RoomRequestState::Pending) {
            ASSERT_TRUE(finish(*r));
            EXPECT_EQ(r->state, RoomRequestState::Error);
        }
    }

    // Half a reply, then the lobby hangs up.
    RawServer srv;
    TCPGetMapData cut(srv.port, "pw");
    ASSERT_TRUE(advanceUntil(cut, [&] { return !srv.received().empty(); }));
    const std::vector<uint8_t> map = wire::encodeMapReply(lobbytest::sampleMapFile());
    // The close follows the bytes in the stream, so the client gets the first half of the map
    // before it sees the end.
    srv.send(std::span<const uint8_t>(map).first(map.size() / 2));
    srv.closePeer();
    ASSERT_TRUE(finish(cut));
    EXPECT_EQ(cut.state, RoomRequestState::Error);
    EXPECT_FALSE(cut.bMapDataReady);
    EXPECT_TRUE(logged("TCP - connection closed before the reply was complete (port " +
                       std::to_string(srv.port) + ")"));
}

// The steps build on each other: the created room's port takes the upload, the list is asked for
// after the map is there, and the join must lead to the same room.
TEST_F(LobbyRequestsTest, TheLobbyCreatesListsJoinsAndSharesTheRoomsMap) {
    lobbytest::LobbyProcess lobby;
    NetworkSettings::MASTER_PORT = lobby.port();

    TCPRequestCreateRoom create;
    create.name = "raft";
    create.pass = "pw";
    ASSERT_TRUE(finish(create));
    ASSERT_EQ(create.state, RoomRequestState::Ready);
    EXPECT_TRUE(logged("RooM Created"));
    EXPECT_GE(create.roomPortTCP, lobby.firstRoomPort());
    EXPECT_GT(create.roomPortUDP, 0);

    // No password this time: the name alone is enough for the lobby to refuse a second room.
    TCPRequestCreateRoom again;
    again.name = "raft";
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again.state, RoomRequestState::Error);
    EXPECT_TRUE(logged("RooM Already Exists"));

    // An upload with nothing to send says so and sends nothing.
    TCPSendMapToRoom empty(create.roomPortTCP, {});
    ASSERT_TRUE(finish(empty));
    EXPECT_EQ(empty.state, RoomRequestState::Error);
    EXPECT_TRUE(logged("TCPSendMapToRoom: file data is null!"));

    const std::vector<uint8_t> file = lobbytest::sampleMapFile();
    // Sent to the room's own TCP port from the create reply, not to the lobby's port.
    TCPSendMapToRoom upload(create.roomPortTCP, file);
    ASSERT_TRUE(finish(upload));
    ASSERT_EQ(upload.state, RoomRequestState::Ready);
    EXPECT_TRUE(upload.canLoadMap);
    EXPECT_TRUE(logged("Map uploaded"));

    TCPRequestGetRoomsList list;
    ASSERT_TRUE(finish(list));
    ASSERT_EQ(list.state, RoomRequestState::Ready);
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].name, "raft");

    // `nowhere` has a good password but an unknown name, `wrong` a known name but a bad password,
    // so each fails for one reason only.
    TCPRequestJoinRoom nowhere;
    nowhere.name = "sea";
    nowhere.pass = "pw";
    TCPRequestJoinRoom wrong;
    wrong.name = "raft";
    wrong.pass = "nope";
    TCPRequestJoinRoom join;
    join.name = "raft";
    join.pass = "pw";
    ASSERT_TRUE(finish(nowhere));
    ASSERT_TRUE(finish(wrong));
    ASSERT_TRUE(finish(join));
    EXPECT_EQ(nowhere.state, RoomRequestState::Error);
    EXPECT_TRUE(logged("RooM does not exist"));
    EXPECT_EQ(wrong.state, RoomRequestState::Error);
    EXPECT_TRUE(logged("RooM password bad"));
    ASSERT_EQ(join.state, RoomRequestState::Ready);
    EXPECT_TRUE(logged("RooM joined"));
    EXPECT_EQ(join.roomPortTCP, create.roomPortTCP);
    EXPECT_EQ(join.roomPortUDP, create.roomPortUDP);

    TCPGetMapData download(join.roomPortTCP, join.pass);
    ASSERT_TRUE(finish(download));
    ASSERT_EQ(download.state, RoomRequestState::Ready);
    EXPECT_TRUE(download.bMapDataReady);
    // The logged size is that of received(), not of mapBytes().
    EXPECT_TRUE(logged("Map downloaded - size " + std::to_string(download.received().size())));
    // The room's map, with the sea's floating items after it.
    ASSERT_GE(download.mapBytes().size(), file.size());
    EXPECT_EQ(download.mapBytes()[0], file[0]);
}

}  // namespace

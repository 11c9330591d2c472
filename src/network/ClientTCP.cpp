#include "network/ClientTCP.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <utility>

#include "engine/Engine.h"
#include "formats/map/MapFormat.h"
#include "network/NetworkSettings.h"

namespace {
// Every receive of every request lands here: one request is advanced at a time, on the main
// thread, so they can share it.
std::array<uint8_t, 8192> buff;
constexpr int kFragmentsPerStep = 16;
// The longest reply there is: a map download (the largest map file a game reads, its header and
// the floating items after it).
constexpr int32_t kMaxReplyBytes = static_cast<int32_t>(mapfile::kMaxMapFileBytes + 1024 * 1024);

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void log(const std::string& line) {
    debugLog().debug(line);
}
}  // namespace

ClientTCP::ClientTCP() = default;

ClientTCP::~ClientTCP() {
    closeTCPClient();
}

void ClientTCP::setupTCPClient(const std::string& ip, int remotePort) {
    port = remotePort;
    st = NetState::Connecting;
    startedAt_ = steadySeconds();
    // A connect still under way is no error: updateTCP sees how it ends.
    socket_.connect(ip, remotePort);
}

void ClientTCP::updateTCP() {
    if (st == NetState::Offline || st == NetState::ConnectionFailed || state != RoomRequestState::Pending)
        return;
    if (steadySeconds() - startedAt_ >= replyTimeoutSeconds) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%g", replyTimeoutSeconds);
        fail(std::string("TCP - no complete reply in ") + secs + " s (port " + std::to_string(port) + ")");
        return;
    }
    if (st == NetState::Connecting) {
        const TcpClient::Status s = socket_.poll();
        if (s == TcpClient::Status::Connecting) {
            // Polled every frame, a slow connect would write this sixty times a second; once per
            // request says all there is to say.
            if (!loggedNotReady_) log("TCP - NOT ready ");
            loggedNotReady_ = true;
            return;
        }
        if (s == TcpClient::Status::Connected) {
            log("TCP - CONNECTED ");
            st = NetState::Ready;
            onConnected();
            return;
        }
        log("TCP - failed (port " + std::to_string(port) + ")");
        if (!socket_.error().empty()) log("TCP - " + socket_.error());
        st = NetState::ConnectionFailed;
        closeTCPClient();
        onError();
        return;
    }
    // Ready: the rest of the message goes out, then what of the reply has arrived comes in.
    if (socket_.poll() == TcpClient::Status::Failed) {
        fail("TCP - connection lost (port " + std::to_string(port) + "): " + socket_.error());
        return;
    }
    // One 8 KiB fragment a frame would take a large room's map longer than the reply may take
    // (4 MiB at 60 frames a second: 8.5 s); a few fragments a frame keep any map well inside it.
    for (int i = 0; i < kFragmentsPerStep; ++i) {
        // A reply that is whole but went unanswered, or ran past its length, waits for the
        // time-out.
        if (state != RoomRequestState::Pending || assembler_.state() != wire::ReplyAssembler::Pending) return;
        const long n = socket_.receive(buff);
        if (n == 0) return;
        if (n < 0) {
            fail("TCP - connection closed before the reply was complete (port " + std::to_string(port) + ")");
            return;
        }
        log("TCP - DATA RECEIVED ");
        onDataReceived(std::span<const uint8_t>(buff.data(), static_cast<size_t>(n)));
        if (packetLen > kMaxReplyBytes) {
            fail("TCP - a reply of " + std::to_string(packetLen) +
                 " bytes is more than a room's map can be (port " + std::to_string(port) + ")");
            return;
        }
    }
}

void ClientTCP::closeTCPClient() {
    socket_.close();
}

const std::vector<uint8_t>& ClientTCP::received() const {
    return assembler_.bytes();
}

void ClientTCP::onDataReceived(std::span<const uint8_t> data) {
    const int32_t ofs = assembler_.curLen();
    const wire::ReplyAssembler::State s = assembler_.feed(data);
    // A first fragment too short to hold the length leaves it unknown for good.
    packetLen = assembler_.packetLen() < 0 ? -1 : assembler_.packetLen();
    log("Fragment size - " + std::to_string(data.size()) + " cur ofs " + std::to_string(ofs) +
        " packet size " + std::to_string(packetLen));
    curLen = assembler_.curLen();
    if (s == wire::ReplyAssembler::Ready) onDataReady();
}

void ClientTCP::onError() {
    state = RoomRequestState::Error;
}

void ClientTCP::sendMessage(const std::vector<uint8_t>& message) {
    socket_.send(message);
}

uint32_t ClientTCP::replyCode() const {
    const auto& b = assembler_.bytes();
    if (b.size() < 4) return 0;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

bool ClientTCP::decodeWhole(wire::LobbyReply& out) {
    wire::Decoded<wire::LobbyReply> d = wire::decodeReply(assembler_.bytes());
    if (!d.ok()) {
        fail("TCP - bad " + wire::codeName(replyCode()) + " reply: " + d.error);
        return false;
    }
    out = std::move(d.value);
    return true;
}

void ClientTCP::fail(const std::string& line) {
    log(line);
    closeTCPClient();
    onError();
}

// ---------------------------------------------------------------------------------------------

TCPRequestGetRoomsList::TCPRequestGetRoomsList() {
    setupTCPClient(NetworkSettings::MASTER_IP, NetworkSettings::MASTER_PORT);
}

void TCPRequestGetRoomsList::onConnected() {
    sendMessage(wire::encodeListRooms(filter));
}

void TCPRequestGetRoomsList::onDataReady() {
    // Any other reply leaves the list waiting (until the time-out).
    if (replyCode() != wire::kCodeRoomList) return;
    wire::LobbyReply r;
    if (!decodeWhole(r)) return;
    log("onDataReady: ROOMS LIST");
    for (const wire::RoomInfo& room : r.rooms)
        log("ROOM - " + room.name + " playes " + std::to_string(room.players) + " max " +
            std::to_string(room.maxPlayers) + " time " + std::to_string(room.time));
    rooms = std::move(r.rooms);
    for (wire::RoomInfo& room : rooms)
        room.isPassword = true;
    state = RoomRequestState::Ready;
}

TCPRequestCreateRoom::TCPRequestCreateRoom() {
    setupTCPClient(NetworkSettings::MASTER_IP, NetworkSettings::MASTER_PORT);
}

void TCPRequestCreateRoom::onConnected() {
    sendMessage(wire::encodeCreateRoom(name, pass));
}

void TCPRequestCreateRoom::onDataReady() {
    const uint32_t code = replyCode();
    if (code == wire::kCodeRoomCreated) {
        wire::LobbyReply r;
        if (!decodeWhole(r)) return;
        log("RooM Created");
        roomPortTCP = r.roomPortTCP;
        roomPortUDP = r.roomPortUDP;
        state = RoomRequestState::Ready;
    } else if (code == wire::kCodeAlreadyExists) {
        log("RooM Already Exists");
        state = RoomRequestState::Error;
    } else {
        log("unknown packet");
        state = RoomRequestState::Error;
    }
}

TCPRequestJoinRoom::TCPRequestJoinRoom() {
    setupTCPClient(NetworkSettings::MASTER_IP, NetworkSettings::MASTER_PORT);
}

void TCPRequestJoinRoom::onConnected() {
    sendMessage(wire::encodeJoinRoom(name, pass));
}

void TCPRequestJoinRoom::onDataReady() {
    const uint32_t code = replyCode();
    if (code == wire::kCodeRoomJoined) {
        wire::LobbyReply r;
        if (!decodeWhole(r)) return;
        log("RooM joined");
        roomPortTCP = r.roomPortTCP;
        roomPortUDP = r.roomPortUDP;
        state = RoomRequestState::Ready;
    } else if (code == wire::kCodeNoSuchRoom) {
        log("RooM does not exist");
        state = RoomRequestState::Error;
    } else if (code == wire::kCodeBadPassword) {
        log("RooM password bad");
        state = RoomRequestState::Error;
    } else {
        log("unknown packet");
        state = RoomRequestState::Error;
    }
}

TCPSendMapToRoom::TCPSendMapToRoom(int roomPortTCP, std::vector<uint8_t> file) : fileData(std::move(file)) {
    setupTCPClient(NetworkSettings::MASTER_IP, roomPortTCP);
}

void TCPSendMapToRoom::onConnected() {
    if (fileData.empty()) {
        log("TCPSendMapToRoom: file data is null!");
        closeTCPClient();
        state = RoomRequestState::Error;
        return;
    }
    sendMessage(wire::encodeUploadMap(fileData));
}

void TCPSendMapToRoom::onDataReady() {
    const uint32_t code = replyCode();
    if (code == wire::kCodeMapUploaded) {
        wire::LobbyReply r;
        if (!decodeWhole(r)) return;
        log("Map uploaded");
        canLoadMap = true;
        state = RoomRequestState::Ready;
    } else if (code == wire::kCodeAlreadyExists) {
        log("Map uploading error");
        state = RoomRequestState::Error;
    }
    // Any other reply leaves the upload waiting (until the time-out).
}

TCPGetMapData::TCPGetMapData(int roomPortTCP, std::string password) : pass(std::move(password)) {
    setupTCPClient(NetworkSettings::MASTER_IP, roomPortTCP);
}

std::span<const uint8_t> TCPGetMapData::mapBytes() const {
    const auto& b = received();
    if (b.size() <= wire::kReplyHeaderSize) return {};
    return std::span<const uint8_t>(b).subspan(wire::kReplyHeaderSize);
}

void TCPGetMapData::onConnected() {
    sendMessage(wire::encodeDownloadMap(pass));
}

void TCPGetMapData::onDataReady() {
    const uint32_t code = replyCode();
    if (code == wire::kCodeMapData) {
        log("Map downloaded - size " + std::to_string(packetLen));
        bMapDataReady = true;
        state = RoomRequestState::Ready;
    } else if (code == wire::kCodeBadPassword) {
        // The lobby refuses a download with the wrong password outright; waiting for the
        // time-out would only keep the player looking at the waiting window.
        log("RooM password bad");
        state = RoomRequestState::Error;
    }
    // Any other reply leaves the download waiting (until the time-out).
}

#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/TcpClient.h"
#include "formats/wire/LobbyMessages.h"

// Where one lobby connection stands.
enum class NetState : int32_t { Offline = 0, Connecting = 1, Ready = 2, ConnectionFailed = 3 };
// What came of one lobby request.
enum class RoomRequestState : int32_t { Pending = 0, Ready = 1, Error = 2 };

// One short lobby connection: one request out, one reply in. Its owner advances it once a frame
// with updateTCP(); nothing here waits, so a slow or silent lobby never holds a frame up.
class ClientTCP {
public:
    // A request with no complete reply this many seconds (wall clock) after it began ends in
    // Error: a lobby that went quiet must not leave the waiting window up for ever.
    static constexpr double kReplyTimeoutSeconds = 10.0;
    // The time-out in force (tests shorten it rather than wait).
    static inline double replyTimeoutSeconds = kReplyTimeoutSeconds;

    NetState st = NetState::Offline;
    int port = 0;
    int32_t packetLen = -1;
    int32_t curLen = 0;
    RoomRequestState state = RoomRequestState::Pending;

    virtual ~ClientTCP();
    ClientTCP(const ClientTCP&) = delete;
    ClientTCP& operator=(const ClientTCP&) = delete;

    void setupTCPClient(const std::string& ip, int port);
    // One step: finish connecting, send, take what of the reply has arrived, or time out.
    void updateTCP();
    void closeTCPClient();

    // The reply bytes received so far, header included.
    const std::vector<uint8_t>& received() const;

protected:
    ClientTCP();
    virtual void onDataReady() {}
    virtual void onDataReceived(std::span<const uint8_t> data);
    virtual void onConnected() {}
    // The base ends the request in Error.
    virtual void onError();
    // Sends the whole message (later steps finish what the socket did not take at once).
    void sendMessage(const std::vector<uint8_t>& message);
    // The complete reply's code (its first four bytes, read as the int32 they make).
    uint32_t replyCode() const;
    // The complete reply decoded; a reply whose body does not hold its fields ends the request in
    // Error with a log line, and false.
    bool decodeWhole(wire::LobbyReply& out);

    TcpClient socket_;
    wire::ReplyAssembler assembler_;
    double startedAt_ = 0;

private:
    void fail(const std::string& line);
    bool loggedNotReady_ = false;
};

// The room list (on the lobby port).
class TCPRequestGetRoomsList : public ClientTCP {
public:
    std::string filter = "test";
    std::vector<wire::RoomInfo> rooms;
    TCPRequestGetRoomsList();

protected:
    void onConnected() override;
    void onDataReady() override;
};

// A new room (on the lobby port); the reply gives the room's own ports.
class TCPRequestCreateRoom : public ClientTCP {
public:
    std::string name, pass;
    int roomPortTCP = -1, roomPortUDP = -1;
    TCPRequestCreateRoom();

protected:
    void onConnected() override;
    void onDataReady() override;
};

// Joining a room (on the lobby port); the reply gives the room's own ports.
class TCPRequestJoinRoom : public ClientTCP {
public:
    std::string name, pass;
    int roomPortTCP = -1, roomPortUDP = -1;
    TCPRequestJoinRoom();

protected:
    void onConnected() override;
    void onDataReady() override;
};

// The owner's map, uploaded to the room's TCP port.
class TCPSendMapToRoom : public ClientTCP {
public:
    std::vector<uint8_t> fileData;
    bool canLoadMap = false;
    TCPSendMapToRoom(int roomPortTCP, std::vector<uint8_t> file);

protected:
    void onConnected() override;
    void onDataReady() override;
};

// The room's map, downloaded from the room's TCP port by a guest.
class TCPGetMapData : public ClientTCP {
public:
    std::string pass;
    bool bMapDataReady = false;
    TCPGetMapData(int roomPortTCP, std::string password);
    // The map file: the reply after its 8-byte header.
    std::span<const uint8_t> mapBytes() const;

protected:
    void onConnected() override;
    void onDataReady() override;
};

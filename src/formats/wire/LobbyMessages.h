#pragma once
// The lobby's TCP messages: one request per connection, one reply. Shared by the game's lobby
// requests and by driftwood-lobby. Pure: bytes in, values out; no sockets.
//
// All integers little-endian. Texts are ASCII, each followed by one zero byte.
//
// Requests (client to server):
//   list rooms     "GTRS", u8 total length, filter (at most 128 chars), 0          filter + 6
//   create room    "CTRM", u8 total length mod 256, name, 0, password, 0          name + pass + 7
//   join room      "JTRM", u8 total length mod 256, name, 0, password, 0          name + pass + 7
//   download map   "GTMP", int32 total length, password (at most 128 chars), 0    pass + 9
//   upload map     int32 'M', int32 'P', int32 'D', int32 'T' (4D000000 50000000 44000000
//                  54000000), int32 file length + 8, the map file as stored        file + 20
// The list, create and join requests go to the lobby port; download and upload to the room's own
// TCP port. Create and join names are sent uncut, so their length byte wraps: a server finds their
// end by the two zero bytes, and takes the length byte only as a check.
//
// Replies (server to client): "CODE" (4 ASCII letters), int32 total length with this 8-byte
// header, then the body:
//   RMLS  int32 room count N, then N x (name, 0, int32 players, int32 maxPlayers, int32 time)
//   RHBC  int32 room TCP port, int32 room UDP port            room created
//   RJSC  int32 room TCP port, int32 room UDP port            room joined
//   RMAE  nothing    create: name taken; upload: not stored
//   RMDE  nothing    join: no such room
//   RMPB  nothing    join or download: wrong password (a code of this server's own)
//   MHBU  nothing    map stored
//   MPDT  the room's map file (from byte 8 on), with the floating items now in the sea
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/wire/WireBytes.h"

namespace wire {

constexpr int kLobbyPort = 12345;
constexpr size_t kReplyHeaderSize = 8;
constexpr size_t kMaxFilterLength = 128;
constexpr size_t kMaxDownloadPasswordLength = 128;
constexpr size_t kUploadHeaderSize = 20;
// Longest name or password a server takes in a create or join request; the game's own screens
// allow 11 characters.
constexpr size_t kMaxNameLength = 255;

// A four-letter code as the client reads it: the int32 whose bytes are the letters in order.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}
constexpr uint32_t kCodeRoomList = fourcc("RMLS");
constexpr uint32_t kCodeRoomCreated = fourcc("RHBC");
constexpr uint32_t kCodeRoomJoined = fourcc("RJSC");
constexpr uint32_t kCodeAlreadyExists = fourcc("RMAE");
constexpr uint32_t kCodeNoSuchRoom = fourcc("RMDE");
constexpr uint32_t kCodeBadPassword = fourcc("RMPB");
constexpr uint32_t kCodeMapUploaded = fourcc("MHBU");
constexpr uint32_t kCodeMapData = fourcc("MPDT");
// The code's letters ("RMLS"); "????" for bytes that are not printable.
std::string codeName(uint32_t code);

// The game's texts as the wire carries them: every character outside ASCII becomes one "?".
// (A zero byte would end the text early, so it becomes "?" too.)
std::string toWireAscii(std::string_view utf8);

enum class RequestKind { ListRooms, CreateRoom, JoinRoom, DownloadMap, UploadMap };

struct LobbyRequest {
    RequestKind kind = RequestKind::ListRooms;
    std::string filter;            // ListRooms
    std::string name;              // CreateRoom, JoinRoom
    std::string password;          // CreateRoom, JoinRoom, DownloadMap
    std::vector<uint8_t> mapFile;  // UploadMap
};

// The messages exactly as the game sends them (texts through toWireAscii, cut where the
// protocol cuts them).
std::vector<uint8_t> encodeListRooms(std::string_view filter = "test");
std::vector<uint8_t> encodeCreateRoom(std::string_view name, std::string_view password);
std::vector<uint8_t> encodeJoinRoom(std::string_view name, std::string_view password);
std::vector<uint8_t> encodeDownloadMap(std::string_view password);
std::vector<uint8_t> encodeUploadMap(std::span<const uint8_t> mapFile);
std::vector<uint8_t> encodeRequest(const LobbyRequest& r);

// How much of a TCP stream the first request takes, read as bytes arrive.
struct RequestFrame {
    enum Status { Incomplete, Complete, Malformed } status = Incomplete;
    size_t length = 0;  // Complete: the request's length; Incomplete: bytes known to be needed
    std::string error;  // Malformed: why
};
// `maxUpload` caps the map file of an upload: a larger one is refused as soon as its length field
// has arrived, before its bytes are taken.
RequestFrame frameRequest(std::span<const uint8_t> stream, size_t maxUpload);

// One whole request (exactly the bytes frameRequest measured).
Decoded<LobbyRequest> decodeRequest(std::span<const uint8_t> message);

struct RoomInfo {
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    int32_t time = 0;
    // The list reply carries no password flag; the game marks every room as having one.
    bool isPassword = true;
    bool operator==(const RoomInfo&) const = default;
};

struct LobbyReply {
    uint32_t code = 0;
    std::vector<RoomInfo> rooms;  // RMLS
    int32_t roomPortTCP = -1;     // RHBC, RJSC
    int32_t roomPortUDP = -1;
    std::vector<uint8_t> mapFile;  // MPDT: the bytes after the header
};

std::vector<uint8_t> encodeRoomList(const std::vector<RoomInfo>& rooms);
std::vector<uint8_t> encodePortsReply(uint32_t code, int32_t tcpPort, int32_t udpPort);
std::vector<uint8_t> encodeBareReply(uint32_t code);
std::vector<uint8_t> encodeMapReply(std::span<const uint8_t> mapFile);

// One whole reply. A body shorter than its fields, or bytes left after them, is refused (an MPDT
// body is the map file whatever its length).
Decoded<LobbyReply> decodeReply(std::span<const uint8_t> message);

// Reply reassembly as the game does it: the total length comes from bytes 4-7 of the first
// fragment; the reply is complete when exactly that many bytes have arrived. A first fragment
// shorter than 8 bytes, or more bytes than announced, never completes.
class ReplyAssembler {
public:
    enum State { Pending, Ready, Overrun };
    State feed(std::span<const uint8_t> fragment);
    State state() const { return state_; }
    int32_t packetLen() const { return packetLen_; }
    int32_t curLen() const { return static_cast<int32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    State state_ = Pending;
    int32_t packetLen_ = -1;
    std::vector<uint8_t> bytes_;
};

}  // namespace wire

/*
 * Builds and parses the lobby's TCP requests and replies as plain byte vectors. On the receiving
 * side, frameRequest measures the first request in a growing stream, and decodeRequest runs the
 * same measurement again before it takes the fields out, so both agree on where a request ends.
 * Replies start from header, which leaves the length at zero, and end with finish, which fills it
 * in once the body is written. ReplyAssembler gathers fragments until the announced length is
 * reached, giving the whole message that decodeReply expects. Apart from the assembler, nothing
 * here keeps state between calls.
 */
#include "formats/wire/LobbyMessages.h"

#include <algorithm>

namespace wire {
namespace {

constexpr uint32_t kCodeList = fourcc("GTRS");
constexpr uint32_t kCodeCreate = fourcc("CTRM");
constexpr uint32_t kCodeJoin = fourcc("JTRM");
constexpr uint32_t kCodeDownload = fourcc("GTMP");
// The upload starts with the letters M, P, D, T, each as an int32.
constexpr uint8_t kUploadMagic[16] = {'M', 0, 0, 0, 'P', 0, 0, 0, 'D', 0, 0, 0, 'T', 0, 0, 0};

// Needs at least four bytes in b; callers check the size first. Each byte is widened before its
// shift, so a high top byte does not shift into a sign bit.
uint32_t readCode(std::span<const uint8_t> b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

int32_t readI32At(std::span<const uint8_t> b, size_t at) {
    return static_cast<int32_t>(readCode(b.subspan(at, 4)));
}

std::vector<uint8_t> nameAndPassword(uint32_t code, std::string_view name, std::string_view password) {
    const std::string n = toWireAscii(name), p = toWireAscii(password);
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(code);
    // The 7 is the code (4), this length byte (1) and the two zero bytes. Texts of 200 and 100
    // characters total 307 bytes, which goes out as 51.
    w.u8(static_cast<uint8_t>((n.size() + p.size() + 7) & 0xFF));
    w.cstr(n);
    w.cstr(p);
    return out;
}

std::vector<uint8_t> header(uint32_t code) {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(code);
    w.i32(0);
    return out;
}

// Call this last: it stores the size out has now at bytes 4-7, so anything appended later would
// make decodeReply refuse the message. A ports reply gets 8 + 8 = 16.
void finish(std::vector<uint8_t>& out) {
    ByteWriter(out).patchI32(4, static_cast<int32_t>(out.size()));
}

// Where the zero byte ending a text that starts at `from` lies; npos when it has not arrived.
size_t zeroAt(std::span<const uint8_t> b, size_t from) {
    // When from equals the size, as when the stream stops right after the name's zero byte, the
    // loop does not run and the result is npos.
    for (size_t i = from; i < b.size(); ++i)
        if (b[i] == 0) return i;
    return std::string::npos;
}

}  // namespace

std::string codeName(uint32_t code) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F) s[i] = c;
    }
    return s;
}

// Works on bytes: a UTF-8 lead byte yields the "?" and its continuation bytes are dropped, so the
// two bytes C3 A9 become one "?". The result is never longer than the input.
std::string toWireAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<uint8_t>(ch);
        if (c >= 0x80 && c < 0xC0) continue;  // continuation byte: its character is already a "?"
        out.push_back(c == 0 || c >= 0x80 ? '?' : ch);
    }
    return out;
}

std::vector<uint8_t> encodeListRooms(std::string_view filter) {
    std::string f = toWireAscii(filter);
    // The cut comes after the conversion, so the limit counts wire bytes. It also keeps the total
    // at 134 or less, which fits the single length byte.
    if (f.size() > kMaxFilterLength) f.resize(kMaxFilterLength);
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(kCodeList);
    w.u8(static_cast<uint8_t>(f.size() + 6));
    w.cstr(f);
    return out;
}

std::vector<uint8_t> encodeCreateRoom(std::string_view name, std::string_view password) {
    return nameAndPassword(kCodeCreate, name, password);
}

std::vector<uint8_t> encodeJoinRoom(std::string_view name, std::string_view password) {
    return nameAndPassword(kCodeJoin, name, password);
}

std::vector<uint8_t> encodeDownloadMap(std::string_view password) {
    std::string p = toWireAscii(password);
    if (p.size() > kMaxDownloadPasswordLength) p.resize(kMaxDownloadPasswordLength);
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(kCodeDownload);
    w.i32(static_cast<int32_t>(p.size() + 9));
    w.cstr(p);
    return out;
}

std::vector<uint8_t> encodeUploadMap(std::span<const uint8_t> mapFile) {
    std::vector<uint8_t> out(std::begin(kUploadMagic), std::end(kUploadMagic));
    ByteWriter w(out);
    // The length field counts itself and four bytes more, but not the first twelve: a 100-byte
    // file gives a field of 108 in a message of 120 bytes.
    w.i32(static_cast<int32_t>(mapFile.size() + 8));
    w.bytes(mapFile);
    return out;
}

std::vector<uint8_t> encodeRequest(const LobbyRequest& r) {
    switch (r.kind) {
        case RequestKind::ListRooms:
            return encodeListRooms(r.filter);
        case RequestKind::CreateRoom:
            return encodeCreateRoom(r.name, r.password);
        case RequestKind::JoinRoom:
            return encodeJoinRoom(r.name, r.password);
        case RequestKind::DownloadMap:
            return encodeDownloadMap(r.password);
        case RequestKind::UploadMap:
            return encodeUploadMap(r.mapFile);
    }
    return {};
}

// Keeps nothing between calls, so pass the stream from its first byte each time. Bytes beyond the
// request are allowed here; decodeRequest is what refuses them. Every branch checks the size
// before it reads a field.
RequestFrame frameRequest(std::span<const uint8_t> s, size_t maxUpload) {
    auto incomplete = [](size_t need) { return RequestFrame{RequestFrame::Incomplete, need, {}}; };
    auto malformed = [](const char* why) { return RequestFrame{RequestFrame::Malformed, 0, why}; };
    auto complete = [](size_t len) { return RequestFrame{RequestFrame::Complete, len, {}}; };
    if (s.size() < 4) return incomplete(4);
    const uint32_t code = readCode(s);
    if (code == kCodeList) {
        if (s.size() < 5) return incomplete(5);
        const size_t total = s[4];
        if (total < 6 || total > kMaxFilterLength + 6) return malformed("bad list request length");
        if (s.size() < total) return incomplete(total);
        return complete(total);
    }
    if (code == kCodeCreate || code == kCodeJoin) {
        if (s.size() < 6) return incomplete(6);
        const size_t nameEnd = zeroAt(s, 5);
        if (nameEnd == std::string::npos) {
            // Without this check, a stream that never sends a zero byte would be asked for one
            // more byte forever.
            if (s.size() - 5 > kMaxNameLength) return malformed("room name too long");
            // The end of the text is still unknown, so only one byte beyond those present can be
            // asked for.
            return incomplete(s.size() + 1);
        }
        if (nameEnd - 5 > kMaxNameLength) return malformed("room name too long");
        const size_t passEnd = zeroAt(s, nameEnd + 1);
        if (passEnd == std::string::npos) {
            if (s.size() - nameEnd - 1 > kMaxNameLength) return malformed("password too long");
            return incomplete(s.size() + 1);
        }
        if (passEnd - nameEnd - 1 > kMaxNameLength) return malformed("password too long");
        const size_t total = passEnd + 1;
        // The end comes from the zero bytes, and the length byte can only confirm it modulo 256.
        // Name "abc" with password "xy" puts the zeros at 8 and 11, so the total is 12 and s[4]
        // must be 12.
        if ((total & 0xFF) != s[4]) return malformed("length byte does not match the texts");
        return complete(total);
    }
    if (code == kCodeDownload) {
        if (s.size() < 8) return incomplete(8);
        const int32_t total = readI32At(s, 4);
        // The comparison is signed, so a negative length is refused here before the casts to
        // size_t below could turn it into a huge one.
        if (total < 9 || total > static_cast<int32_t>(kMaxDownloadPasswordLength + 9))
            return malformed("bad download request length");
        if (s.size() < static_cast<size_t>(total)) return incomplete(static_cast<size_t>(total));
        return complete(static_cast<size_t>(total));
    }
    // Compares only as much of the magic as has arrived, so an unknown request is refused from its
    // first four bytes instead of waiting for sixteen.
    const size_t known = std::min<size_t>(s.size(), 16);
    if (!std::equal(s.begin(), s.begin() + known, kUploadMagic)) return malformed("unknown request");
    if (s.size() < kUploadHeaderSize) return incomplete(kUploadHeaderSize);
    const int32_t field = readI32At(s, 16);
    // Must come before the subtraction below, which would wrap for a field under 8. A field of
    // exactly 8 is an empty map file.
    if (field < 8) return malformed("bad upload length");
    const size_t fileLen = static_cast<size_t>(field) - 8;
    if (fileLen > maxUpload) return malformed("map too large");
    const size_t total = fileLen + kUploadHeaderSize;
    if (s.size() < total) return incomplete(total);
    return complete(total);
}

Decoded<LobbyRequest> decodeRequest(std::span<const uint8_t> m) {
    Decoded<LobbyRequest> d;
    // No upload cap applies, since the whole message is already in memory.
    const RequestFrame f = frameRequest(m, SIZE_MAX);
    if (f.status == RequestFrame::Malformed) {
        d.error = f.error;
        return d;
    }
    if (f.status == RequestFrame::Incomplete) {
        d.error = "message ends early";
        return d;
    }
    if (f.length != m.size()) {
        d.error = "bytes after the request";
        return d;
    }
    const uint32_t code = readCode(m);
    LobbyRequest& r = d.value;
    ByteReader rd(m);
    if (code == kCodeList) {
        r.kind = RequestKind::ListRooms;
        rd.skip(5);
        rd.cstr(r.filter, kMaxFilterLength);
    } else if (code == kCodeCreate || code == kCodeJoin) {
        r.kind = code == kCodeCreate ? RequestKind::CreateRoom : RequestKind::JoinRoom;
        rd.skip(5);
        // Framing has already found both zero bytes within kMaxNameLength, so these two reads
        // succeed.
        rd.cstr(r.name, kMaxNameLength);
        rd.cstr(r.password, kMaxNameLength);
    } else if (code == kCodeDownload) {
        r.kind = RequestKind::DownloadMap;
        rd.skip(8);
        rd.cstr(r.password, kMaxDownloadPasswordLength);
    } else {
        // Framing accepted the message and the other codes are handled above, so this is an upload
        // with its full header present. It returns early because rd was not advanced and the
        // leftover check below would refuse it.
        r.kind = RequestKind::UploadMap;
        r.mapFile.assign(m.begin() + kUploadHeaderSize, m.end());
        return d;
    }
    // List and download requests are framed by their length field alone, so their text is checked
    // here. A list request of length 10 whose filter is "a" ends at byte 7, and the 3 bytes left
    // over refuse it.
    if (!rd.error().empty())
        d.error = rd.error();
    else if (rd.remaining() != 0)
        d.error = "bytes after the texts";
    return d;
}

std::vector<uint8_t> encodeRoomList(const std::vector<RoomInfo>& rooms) {
    std::vector<uint8_t> out = header(kCodeRoomList);
    ByteWriter w(out);
    w.i32(static_cast<int32_t>(rooms.size()));
    for (const RoomInfo& r : rooms) {
        w.cstr(toWireAscii(r.name));
        w.i32(r.players);
        w.i32(r.maxPlayers);
        w.i32(r.time);
    }
    finish(out);
    return out;
}

std::vector<uint8_t> encodePortsReply(uint32_t code, int32_t tcpPort, int32_t udpPort) {
    std::vector<uint8_t> out = header(code);
    ByteWriter w(out);
    w.i32(tcpPort);
    w.i32(udpPort);
    finish(out);
    return out;
}

std::vector<uint8_t> encodeBareReply(uint32_t code) {
    std::vector<uint8_t> out = header(code);
    finish(out);
    return out;
}

std::vector<uint8_t> encodeMapReply(std::span<const uint8_t> mapFile) {
    std::vector<uint8_t> out = header(kCodeMapData);
    ByteWriter(out).bytes(mapFile);
    finish(out);
    return out;
}

Decoded<LobbyReply> decodeReply(std::span<const uint8_t> m) {
    Decoded<LobbyReply> d;
    ByteReader rd(m);
    uint32_t code = 0;
    int32_t len = 0;
    if (!rd.u32(code) || !rd.i32(len)) {
        d.error = "reply shorter than its header";
        return d;
    }
    // The sign is tested first because a negative length cast to size_t would become a huge
    // number.
    if (len < 0 || static_cast<size_t>(len) != m.size()) {
        d.error = "reply length field does not match its bytes";
        return d;
    }
    LobbyReply& r = d.value;
    r.code = code;
    if (code == kCodeRoomList) {
        int32_t n = 0;
        if (!rd.i32(n)) {
            d.error = rd.error();
            return d;
        }
        // Each room takes at least 13 bytes: check the count before reserving for it.
        if (n < 0 || static_cast<size_t>(n) > rd.remaining() / 13) {
            d.error = "room count does not fit the reply";
            return d;
        }
        // The check above bounds this allocation by the bytes received: 39 remaining bytes allow
        // at most 3 rooms. If a later room fails to read, the partly filled list stays in value,
        // so check ok() before using it.
        r.rooms.resize(static_cast<size_t>(n));
        for (RoomInfo& room : r.rooms) {
            if (!rd.cstr(room.name, 8191) || !rd.i32(room.players) || !rd.i32(room.maxPlayers) ||
                !rd.i32(room.time)) {
                d.error = rd.error();
                return d;
            }
        }
    } else if (code == kCodeRoomCreated || code == kCodeRoomJoined) {
        if (!rd.i32(r.roomPortTCP) || !rd.i32(r.roomPortUDP)) {
            d.error = rd.error();
            return d;
        }
    } else if (code == kCodeMapData) {
        r.mapFile.assign(m.begin() + kReplyHeaderSize, m.end());
        return d;
    }
    // Codes without a branch above arrive here with only the header read, so they are accepted
    // only when they have no body.
    if (rd.remaining() != 0) d.error = "bytes after the reply's fields";
    return d;
}

// Empty fragments are ignored and do not count as the first one. Once the state is Ready or
// Overrun, further fragments change nothing.
ReplyAssembler::State ReplyAssembler::feed(std::span<const uint8_t> fragment) {
    if (state_ != Pending || fragment.empty()) return state_;
    if (packetLen_ == -1) {
        // The game reads the length from its first fragment only; one too short to hold it can
        // never be completed.
        if (fragment.size() < kReplyHeaderSize) {
            // Marks the length as unobtainable: later fragments no longer look for it, and the
            // state stays Pending for good.
            packetLen_ = -2;
            return state_;
        }
        packetLen_ = readI32At(fragment, 4);
    }
    bytes_.insert(bytes_.end(), fragment.begin(), fragment.end());
    if (packetLen_ < 0) return state_;
    // Only an exact match is Ready. With 16 bytes announced, fragments of 10 and 6 complete the
    // reply, while 10 and 7 overrun it.
    if (bytes_.size() == static_cast<size_t>(packetLen_))
        state_ = Ready;
    else if (bytes_.size() > static_cast<size_t>(packetLen_))
        state_ = Overrun;
    return state_;
}

}  // namespace wire

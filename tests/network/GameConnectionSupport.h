/*
 * Starts a game with a small new map for each test and sets a connection on top of it, with no
 * relay behind it. Tests encode a relay datagram and hand it straight to processDatagram, then
 * look at the game, the log or svSeq. The other way round, sent() decodes what buildDatagram would
 * put on the wire.
 */
#pragma once
// A map in play and a game connection that is fed exact relay bytes, for the connection and
// avatar tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/NetPlayerContent.h"
#include "engine/Engine.h"
#include "formats/wire/Datagrams.h"
#include "network/NetPlayer.h"
#include "network/UDPGameConnection.h"
#include "support/GameFixture.h"

class GameConnectionFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        run("new-map NetTest\nframes 2\n");
        GameObject* tmpl = eng().templates.find("pfb_netPlayer", true);
        if (!tmpl) tmpl = buildNetPlayerTemplate(eng());
        conn = std::make_unique<UDPGameConnection>("127.0.0.1", 9, tmpl);
    }
    void TearDown() override {
        // The connection is shut down and freed before the base fixture takes down the game it
        // works on. A test may have replaced it with its own.
        if (conn) conn->shutdownGame();
        conn.reset();
        GameFixture::TearDown();
    }

    // A relay datagram at server time `t` that changes nothing by itself.
    static wire::RelayDatagram relay(int32_t t, int32_t ack = 0) {
        wire::RelayDatagram d;
        d.serverTime = t;
        d.ack = ack;
        return d;
    }
    void feed(const wire::RelayDatagram& d) { conn->processDatagram(wire::encodeRelayDatagram(d)); }
    void feedBytes(const std::vector<uint8_t>& b) { conn->processDatagram(b); }

    static wire::UpdateRecord buildRec(int16_t x, int16_t z, BuildableType t = BuildableType::Floor) {
        wire::UpdateRecord r;
        r.ut = wire::UpdateType::BuildNew;
        r.buildType = static_cast<uint8_t>(t);
        r.x = x;
        r.z = z;
        return r;
    }
    static wire::WVec3 w(const Vec3& v) { return {v.x, v.y, v.z}; }

    // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
    wire::DeviceDatagram sent() {
        const std::vector<uint8_t> b = conn->buildDatagram();
        auto d = wire::decodeDeviceDatagram(b);
        EXPECT_TRUE(d.ok()) << d.error;
        return d.value;
    }

    // Only a whole line counts, so the expected text must match to the last character.
    bool logged(const std::string& line) const {
        for (const std::string& l : session_->engine().log.recent())
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<UDPGameConnection> conn;
};

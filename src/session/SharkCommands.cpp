// Script commands and dump key of the shark: where it is, what it wants, and a few handles to set
// a scene up for a test.
#include "building/Buildable.h"
#include "engine/Engine.h"
#include "player/PlayerSystem.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "session/Script.h"
#include "shark/SharkAI.h"

namespace {

// Looks the shark up afresh for each command, since it can be destroyed between two script lines.
// On null, err holds the whole message, ready to be returned as the command's error.
SharkAI* sharkOrError(const char* cmd, std::string& err) {
    if (SharkAI* s = SharkAI::Singleton) return s;
    err = std::string(cmd) + ": there is no shark";
    return nullptr;
}

}  // namespace

void registerSharkCommands(ScriptRegistry& r) {
    r.add({"shark-at", 2, 3, "X Z [HEADING]",
           [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               std::string e;
               SharkAI* s = sharkOrError("shark-at", e);
               if (!s) return e;
               float x = 0, z = 0, heading = 0;
               // All arguments are parsed before the transform is touched, so a bad heading leaves
               // the shark where it was.
               if (!argCoord(a[0], x, e) || !argCoord(a[1], z, e)) return "shark-at needs X and Z; " + e;
               if (a.size() > 2 && !argFloat(a[2], heading, e))
                   return "shark-at needs a heading in degrees; " + e;
               Transform* t = s->transform();
               // It keeps its depth; only the place and the heading change.
               t->setPosition({x, t->position().y, z});
               // Without the third argument the rotation stays as it is, which differs from
               // passing 0.
               if (a.size() > 2) t->setRotation(math::euler(0.f, heading, 0.f));
               return "";
           }});
    r.add({"shark-countdown", 1, 1, "SECONDS",
           [](ScriptContext&, const std::vector<std::string>& a) -> std::string {
               std::string e;
               SharkAI* s = sharkOrError("shark-countdown", e);
               if (!s) return e;
               float v = 0;
               if (!argFloat(a[0], v, e)) return "shark-countdown needs a number of seconds; " + e;
               // SharkAI::Update() counts this down only while raft attacks are possible. A value
               // of 0 or below makes it try an attack on the next frame that counts, though
               // startAttackingRaft() may still refuse.
               s->timeUntilNextAttackPossibiltiy = v;
               return "";
           }});
    r.add({"shark-hit", 0, 0, "", [](ScriptContext&, const std::vector<std::string>&) -> std::string {
               std::string e;
               SharkAI* s = sharkOrError("shark-hit", e);
               if (!s) return e;
               const PlayerSystem* ps = PlayerSystem::Singleton;
               // Takes the same path as a hit in play: a raft attack in progress ends and a
               // RunAway task is added. Without a player system the weapon is passed as None.
               s->onPlayerHitShark(ps ? ps->activeItem : ItemType::None);
               return "";
           }});
}

void registerSharkDump(DumpRegistry& r) {
    r.add("shark", [](GameSession&, Json& root) {
        const SharkAI* s = SharkAI::Singleton;
        // Leaves before root is touched, so without a shark the key is absent rather than empty.
        if (!s) return;
        Json& j = root["shark"];
        const Vec3 p = s->transform()->position();
        j.set("pos", vec3Json(p.x, p.y, p.z));
        j.set("heading", Json(s->heading()));
        j.set("speed", Json(s->currentSpeed));
        j.set("attackMode", Json(s->bAttackMode));
        j.set("active", Json(s->gameObject()->activeInHierarchy()));
        // Two parallel arrays in task order: weights[i] belongs to tasks[i]. A type shows up more
        // than once when the list holds several of it, as after a hit.
        Json names = Json::array(), weights = Json::array();
        for (const SharkTask& t : s->tasks) {
            names.push(Json(sharkTaskTypeName(t.type)));
            weights.push(Json(t.weight));
        }
        j.set("tasks", std::move(names));
        j.set("weights", std::move(weights));
        // The grid slot of the floor under attack as [x, y, z]. It is null when there is no
        // AttackRaft task, and also when that task's floor reference is empty.
        if (const Buildable* b = s->attackTarget()) {
            Json slot = Json::array();
            slot.push(Json(b->gridX));
            slot.push(Json(b->gridY));
            slot.push(Json(b->gridZ));
            j.set("target", std::move(slot));
        } else {
            j.set("target", Json());
        }
        j.set("nextAttack", Json(s->timeUntilNextAttackPossibiltiy));
        // At or below zero the next bite is allowed; Update() stops lowering it once it is
        // negative.
        j.set("nextDamage", Json(s->timeUntilNextDamage));
        if (const Animator* a = s->animator.get()) {
            Json an = Json::object();
            an.set("IsAttacking", Json(a->getBool("IsAttacking")));
            an.set("IsSwimming", Json(a->getBool("IsSwimming")));
            j.set("animator", std::move(an));
        }
        // Counts requested bite sounds, so a script can compare two dumps to see that the raft was
        // bitten.
        if (const AudioSource* src = s->biteSource.get()) j.set("biteSounds", Json(src->oneShotsRequested()));
    });
}

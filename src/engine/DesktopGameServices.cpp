/*
 * Keeps completed achievements in a JSON file, and the reports and best scores of this run in
 * memory only. The constructor loads the file into completed_; the first report of a new id adds
 * it there and rewrites the whole file through save().
 */
#include "engine/DesktopGameServices.h"

#include <algorithm>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Paths.h"

DesktopGameServices::DesktopGameServices(std::string storePath, Log* log)
    : path_(std::move(storePath)), log_(log) {
    load();
}

void DesktopGameServices::load() {
    // No file yet is the normal first run, so it gives no warning.
    if (path_.empty() || !files::exists(path_)) return;
    auto text = files::readAll(path_);
    std::string err;
    std::optional<Json> j = text ? Json::parse(*text, &err) : std::nullopt;
    const Json* list = j && j->isObject() ? j->find("completed") : nullptr;
    if (!list || !list->isArray()) {
        // A damaged file only costs the local record; the next completion writes a fresh one.
        if (log_) log_->warning("achievements file " + path_ + " is unreadable; starting empty");
        return;
    }
    // Entries that are not strings and repeats are skipped: ["a", 3, "b", "a"] loads as a, b.
    for (const Json& v : list->items())
        if (v.kind() == Json::Kind::String &&
            std::find(completed_.begin(), completed_.end(), v.asString()) == completed_.end())
            completed_.push_back(v.asString());
}

void DesktopGameServices::save() {
    if (path_.empty()) return;
    Json list = Json::array();
    for (const auto& id : completed_)
        list.push(Json(id));
    Json root = Json::object();
    root.set("completed", std::move(list));
    std::string err;
    // A failed write is only logged; the id stays in completed_, and the next new one writes the
    // full list again.
    if (!files::writeAtomic(path_, root.dump(2) + "\n", &err) && log_)
        log_->warning("cannot write " + path_ + ": " + err);
}

void DesktopGameServices::reportAchievement(const std::string& id) {
    reported_.push_back(id);
    if (std::find(completed_.begin(), completed_.end(), id) != completed_.end()) return;
    completed_.push_back(id);
    save();
}

void DesktopGameServices::reportScore(const std::string& leaderboard, int64_t value) {
    auto it = best_.find(leaderboard);
    // The find() lets a first score count even below zero, where best_[leaderboard] alone would
    // start from 0: reports of -5, -8, -2 leave -5, -5, -2.
    if (it == best_.end() || value > it->second) best_[leaderboard] = value;
}

/*
 * Keeps the gold purse, the difficulty and the daily-reward counters in the engine's prefs, beside
 * an MD5 and a timestamp helper that touch no stored state. Purse changes are worked out in 64
 * bits and clamped before they are stored, and a refused payment writes nothing. The reward
 * functions share two prefs: a running count of claims, which gives the place in the cycle, and
 * the day of the last claim, which gates the next. Checking, counting and marking a claim are
 * separate calls.
 */
#include "score/PurseAndDate.h"

#include <openssl/evp.h>

#include <climits>
#include <ctime>

#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"
#include "score/ScoreSystem.h"
#include "sound/SoundSystem.h"

float Main::FixedTimeScale = 1.f;

namespace {

const StaticReset kRegistered([] { Main::FixedTimeScale = 1.f; });

// The purse is an int in the store; sums are clamped so that a huge gift cannot wrap around.
int clampToInt(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // Rounds down for negative years as well: -1 gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes era 4, year 369 of the era and day 306 of that year: 4 * 146097 + 135080
    // - 719468 is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

DateTime DateTime::Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

void Main::GiveGold(int amount) {
    (void)kRegistered;
    if (amount == 0) return;
    Prefs& prefs = engine().prefs;
    const int total = clampToInt(static_cast<int64_t>(prefs.getInt("gold_amount")) + amount);
    prefs.setInt("gold_amount", total);
    ScoreSystem::ReportIntScoreToLeaderboard(GameLeaderboard::Richests, total);
    // Reported on each gift that leaves the total at or over a threshold, not just when it is
    // crossed: 150 reports the 10 and 100 achievements every time.
    if (total > 9) {
        ScoreSystem::ReportFinishedAchievment(GameAchievment::Get10Gold);
        if (total >= 100) {
            ScoreSystem::ReportFinishedAchievment(GameAchievment::Get100Gold);
            if (total >= 1000) ScoreSystem::ReportFinishedAchievment(GameAchievment::Get1000Gold);
        }
    }
    if (SoundSystem::Singleton) SoundSystem::Singleton->CollectPointSound();
}

bool Main::TryTakeGold(int amount) {
    Prefs& prefs = engine().prefs;
    const int64_t left = static_cast<int64_t>(prefs.getInt("gold_amount")) - amount;
    if (left < 0) {
        ports::notices().showNotification(tr("金币不够！"));
        return false;
    }
    prefs.setInt("gold_amount", clampToInt(left));
    return true;
}

int Main::GetDifficulityRaw() {
    return engine().prefs.getInt("difficulity");
}

float Main::GetDifficulityInterpreted() {
    // Widened before adding 1, so the largest int does not overflow. A stored -1 would give 0,
    // which is turned into 1 because stat gains are divided by the result.
    const float f = static_cast<float>(static_cast<int64_t>(GetDifficulityRaw()) + 1);
    if (f == 0.f || f != f) return 1.f;
    return f;
}

int Main::GetLastRewardDayNum() {
    return engine().prefs.getInt("last_reward_day");
}

void Main::SetRewardDayNum() {
    // Adds one to the count of claims; no date is stored here.
    engine().prefs.setInt("last_reward_day", clampToInt(static_cast<int64_t>(GetLastRewardDayNum()) + 1));
}

int Main::GetLastRewardMonthDay() {
    return engine().prefs.getInt("last_reward_day_month");
}

void Main::SetRewardMonthDay(int day) {
    engine().prefs.setInt("last_reward_day_month", day);
}

int Main::GetRewardCycleDay() {
    // The remainder keeps the sign of the stored number: -2 gives -2, moved up to 3, while 12
    // gives 2.
    const int n = GetLastRewardDayNum() % 5;
    return n < 0 ? n + 5 : n;
}

bool Main::IsDailyRewardClaimable(int todayMonthDay) {
    return GetLastRewardMonthDay() != todayMonthDay;
}

std::string Main::GetMD5Hash(const char* text) {
    return text ? GetMD5Hash(std::string(text)) : std::string();
}

std::string Main::GetMD5Hash(const std::string& text) {
    if (text.empty()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Each step runs only if the one before succeeded. The context is freed either way, and
    // EVP_MD_CTX_free accepts null.
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, text.data(), text.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest, &len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        debugLog().error("MD5 digest failed");
        return {};
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

int64_t Main::UnixTimestampFromDateTime(const DateTime& d) {
    const int64_t days = daysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day));
    // 1969-12-31 23:59:59.500 comes to -500 ms and so yields 0, not -1.
    const int64_t ms =
        ((days * 24 + d.hour) * 60 + d.minute) * 60000 + int64_t{d.second} * 1000 + d.millisecond;
    // Integer division truncates toward zero, before 1970 as well.
    return ms / 1000;
}

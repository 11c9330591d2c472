#pragma once
#include <cstdint>
#include <string>

// A calendar date and time of day, read in one (unspecified) time zone.
struct DateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    // The device's local clock.
    static DateTime Now();
};

// Game-wide operations with no better home: the gold purse, the difficulty, the daily-reward
// counters and two small utilities. Everything here is static.
class Main {
public:
    // Game-time multiplier: 1 while playing, 0 while the game menu is open over a running map.
    static float FixedTimeScale;

    // Adds to the purse and reports the new total (leaderboard, gold achievements, coin sound).
    static void GiveGold(int amount);
    // Pays from the purse if it holds enough; otherwise tells the player and returns false.
    static bool TryTakeGold(int amount);

    static int GetDifficulityRaw();
    // Stored difficulty + 1 (1, 2 or 3); stat gains are divided by it, shark damage multiplied.
    static float GetDifficulityInterpreted();

    static int GetLastRewardDayNum();
    static void SetRewardDayNum();
    static int GetLastRewardMonthDay();
    static void SetRewardMonthDay(int day);
    // Number of rewards of the current five-day cycle already claimed (0..4).
    static int GetRewardCycleDay();
    // A reward is due when today's day of the month differs from the day of the last claim. Only
    // the day of the month counts, on purpose: missed days neither reset the cycle nor add up.
    static bool IsDailyRewardClaimable(int todayMonthDay);

    // MD5 of the UTF-8 bytes as 32 lower-case hex digits; "" for an empty (or null) text.
    static std::string GetMD5Hash(const std::string& text);
    static std::string GetMD5Hash(const char* text);
    // Whole seconds from 1970-01-01 00:00 to `date`, both read in the same zone, truncated
    // toward zero.
    static int64_t UnixTimestampFromDateTime(const DateTime& date);
};

#pragma once
#include <string>
#include <vector>

// Invited players' names, kept in a small file in the data folder.
struct FriendsList {
    int confuseHackers = 372473;
    std::vector<std::string> l;
};

class FriendsDataSystem {
public:
    static inline const char* saveName = "ifs.bin";
    static FriendsList list;

    static bool IsInvited(const std::string& name);
    // Appends the name and writes the list; returns false.
    static bool SetInvited(const std::string& name);
    // Forgets the list in memory (the next call loads it again).
    static void reset();
};

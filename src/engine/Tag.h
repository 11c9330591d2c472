#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

// A scene object's tag. A large raft has hundreds of thousands of objects but only a handful of
// tag names, so each name is kept once and a tag is a pointer to it: copying one is a word, and
// an object does not carry a string of its own. Reads like the string it names.
class Tag {
public:
    Tag() = default;
    Tag(std::string_view s) : name_(s.empty() ? nullptr : intern(s)) {}
    Tag(const char* s) : Tag(std::string_view(s)) {}
    Tag(const std::string& s) : Tag(std::string_view(s)) {}

    const std::string& str() const { return name_ ? *name_ : none(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return name_ == nullptr; }
    const char* c_str() const { return str().c_str(); }
    size_t size() const { return str().size(); }

    // The same name is the same pointer.
    friend bool operator==(const Tag& a, const Tag& b) { return a.name_ == b.name_; }
    friend bool operator==(const Tag& a, std::string_view b) { return a.name_ ? *a.name_ == b : b.empty(); }
    friend bool operator==(const Tag& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const Tag& a, const char* b) { return a == std::string_view(b); }
    friend std::ostream& operator<<(std::ostream& os, const Tag& t);

private:
    // The one copy of a name; it lives as long as the program.
    static const std::string* intern(std::string_view s);
    static const std::string& none();
    const std::string* name_ = nullptr;
};

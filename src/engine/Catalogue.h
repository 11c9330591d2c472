#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A gettext message catalogue (.mo), looked up by the Chinese original. An original with
// placeholders in braces ("收集{n}{item}。") is a template: it matches any text with those pieces
// filled in, and the translation gets the same pieces by name (each piece translated in turn).
class Catalogue {
public:
    // Reads a compiled .mo file; false (and an empty catalogue) when it cannot be read.
    bool load(const std::string& path);
    // Takes the catalogue from memory (the bytes of a .mo file).
    bool loadBytes(std::string_view bytes);
    void add(std::string original, std::string translation);
    void clear();
    bool empty() const { return exact_.empty() && templates_.empty(); }
    size_t size() const { return exact_.size() + templates_.size(); }

    // The translation of `text`, or nullptr when the catalogue has none. Multi-line texts are
    // translated whole first, then line by line.
    const std::string* find(std::string_view text) const;
    // The translation, or `text` itself.
    std::string translate(std::string_view text) const;

private:
    struct Template {
        std::vector<std::string> literals;  // between the placeholders: one more than names
        std::vector<std::string> names;
        std::string translation;
    };
    bool matchTemplate(const Template& t, std::string_view text, std::vector<std::string>& pieces) const;
    std::unordered_map<std::string, std::string> exact_;
    std::vector<Template> templates_;
    mutable std::unordered_map<std::string, std::string> composed_;  // keeps composed results alive
    mutable std::unordered_set<std::string> misses_;  // texts without an entry, so each frame is quick
};

// The language of a first start from the locale variables, in the order the C library reads them
// (LC_ALL, LC_MESSAGES, LANG): a Chinese locale gives "zh", any other (or none) gives "en".
std::string languageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

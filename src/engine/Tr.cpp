#include "engine/Tr.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace i18n {

namespace {

constexpr const char* kDomain = "driftwood";

std::string gLocaleDir;
std::string gLanguage = kOriginalLanguage;
unsigned gGeneration = 0;
bool gOriginals = true;  // the Chinese texts: no lookup at all

// LANGUAGE as the program found it, before setLanguage made it its own.
std::once_flag gEnvOnce;
std::optional<std::string> gEnvLanguage;

void keepEnvironment() {
    std::call_once(gEnvOnce, [] {
        if (const char* v = std::getenv("LANGUAGE")) gEnvLanguage = v;
    });
}

// "zh_CN.UTF-8@x" -> "zh_CN", "zh"
std::string withoutCodeset(std::string_view name) {
    const size_t cut = name.find_first_of(".@");
    return std::string(name.substr(0, cut));
}

std::string knownIn(std::string_view name, const std::vector<std::string>& known) {
    if (name.empty() || name == "C" || name == "POSIX" || name.substr(0, 2) == "C.") return "";
    const std::string full = withoutCodeset(name);
    const std::string lang = full.substr(0, full.find('_'));
    for (const std::string& k : known)
        if (k == full) return k;
    for (const std::string& k : known)
        if (k == lang) return k;
    return "";
}

// A message locale other than "C": under "C" (and "POSIX") the C library never reads LANGUAGE.
void useMessageLocale() {
    const char* now = std::setlocale(LC_MESSAGES, "");
    if (now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_MESSAGES, name)) return;
}

// The count gettext chooses the plural form by: how many, whatever the sign.
unsigned long countForm(long long n) {
    return n < 0 ? static_cast<unsigned long>(-(n + 1)) + 1ul : static_cast<unsigned long>(n);
}

// Fills the pieces of `args`, and `extra` where given, in one pass.
std::string fillPieces(std::string_view pattern, Args args, const Arg* extra) {
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('{', at);
        if (open == std::string_view::npos) break;
        const size_t close = pattern.find('}', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const Arg* arg = extra && name == extra->name ? extra : nullptr;
        for (const Arg& a : args)
            if (name == a.name) arg = &a;
        out.append(pattern.substr(at, open - at));
        if (arg) {
            out += arg->value;
            at = close + 1;
        } else {
            out += '{';
            at = open + 1;
        }
    }
    out.append(pattern.substr(at));
    return out;
}

}  // namespace

std::string fill(std::string_view pattern, Args args) {
    return fillPieces(pattern, args, nullptr);
}

const char* tr(const char* msgid) {
    if (!msgid || !*msgid) return "";
    if (gOriginals) return msgid;
    return dgettext(kDomain, msgid);
}

std::string tr(const char* msgid, Args args) {
    return fill(tr(msgid), args);
}

const char* trc(const char* context, const char* msgid) {
    if (!msgid || !*msgid) return "";
    if (gOriginals) return msgid;
    // The catalogue keys a text with a context as "context\4msgid".
    const std::string key = std::string(context) + '\004' + msgid;
    const char* t = dgettext(kDomain, key.c_str());
    return t == key.c_str() ? msgid : t;
}

std::string trc(const char* context, const char* msgid, Args args) {
    return fill(trc(context, msgid), args);
}

std::string trn(const char* msgid, long long n, Args args) {
    const std::string count = std::to_string(n);
    const char* t = msgid ? msgid : "";
    if (!gOriginals && *t) t = dngettext(kDomain, t, t, countForm(n));
    const Arg n_("n", count);
    return fillPieces(t, args, &n_);
}

std::string trnc(const char* context, const char* msgid, long long n, Args args) {
    const std::string count = std::to_string(n);
    const char* t = msgid ? msgid : "";
    if (!gOriginals && *t) {
        const std::string key = std::string(context) + '\004' + t;
        const char* found = dngettext(kDomain, key.c_str(), key.c_str(), countForm(n));
        if (found != key.c_str()) t = found;
    }
    const Arg n_("n", count);
    return fillPieces(t, args, &n_);
}

void setup(const std::string& dir) {
    keepEnvironment();
    // Present from the start, so that a later change of language replaces the entry rather than
    // growing the environment under a thread that may be reading it. Empty counts as unset.
    if (!std::getenv("LANGUAGE")) setenv("LANGUAGE", "", 0);
    useMessageLocale();
    gLocaleDir = dir;
    bindtextdomain(kDomain, dir.c_str());
    // The catalogues are UTF-8, as the interface draws; the program's own character type (the "C"
    // locale's ASCII) must not turn them into question marks.
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

const std::string& localeDir() {
    return gLocaleDir;
}

std::string languageFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                               const char* lang, const std::vector<std::string>& known) {
    if (language && *language) {
        std::string_view list(language);
        while (!list.empty()) {
            const size_t colon = list.find(':');
            const std::string hit = knownIn(list.substr(0, colon), known);
            if (!hit.empty()) return hit;
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) return knownIn(v, known);
    return "";
}

std::string languageFromEnvironment(const std::vector<std::string>& known) {
    keepEnvironment();
    return languageFromLocale(gEnvLanguage ? gEnvLanguage->c_str() : nullptr, std::getenv("LC_ALL"),
                              std::getenv("LC_MESSAGES"), std::getenv("LANG"), known);
}

void setLanguage(const std::string& code) {
    keepEnvironment();
    const std::string want = code.empty() ? std::string(kOriginalLanguage) : code;
    const bool changed = want != gLanguage;
    gLanguage = want;
    gOriginals = want == kOriginalLanguage;
    if (!gOriginals) {
        // gettext's own choice of catalogue is LANGUAGE; the locale stays what the system made it.
        setenv("LANGUAGE", want.c_str(), 1);
        // The same domain again tells gettext that what it looked up before may be stale.
        textdomain(kDomain);
    }
    if (changed) ++gGeneration;
}

const std::string& language() {
    return gLanguage;
}

unsigned generation() {
    return gGeneration;
}

}  // namespace i18n

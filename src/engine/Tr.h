#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The player's texts in the language shown, through GNU gettext (text domain "driftwood").
//
// A source holds each text as the game's Chinese original, which is both the catalogue's msgid
// and what the Chinese game shows. A text put together from pieces names them in braces and gets
// them as arguments after the lookup, so that a translation may move them about:
//
//   tr("你移动了{n} {item}到箱子", {{"n", 3}, {"item", name}})
//
// The build extracts po/driftwood.pot with xgettext from these calls (their names are its
// keywords), so the first argument of each must be the literal itself:
//   tr(msgid[, args])                      the text
//   trc(context, msgid[, args])            the same original meaning something else ("制作" the
//                                          button and "制作" the window)
//   trn(msgid, n[, args])                  a text with a count, {n}; Chinese has one form, the
//                                          catalogue as many as the language needs
//   trnc(context, msgid, n[, args])
//   N_(msgid), NC_(context, msgid)         a text of a table, translated where it is shown
//   NCN_(context, msgid)                   (tr(name), trc(context, name), trnc(context, name, n))
namespace i18n {

// One named piece of a text.
struct Arg {
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Arg(const char* n, T v) : name(n), value(std::to_string(v)) {}
    Arg(const char* n, std::string v) : name(n), value(std::move(v)) {}
    Arg(const char* n, std::string_view v) : name(n), value(v) {}
    Arg(const char* n, const char* v) : name(n), value(v ? v : "") {}
    const char* name;
    std::string value;
};
using Args = std::initializer_list<Arg>;

// Fills every {name} of `pattern` that `args` names; any other brace stays as it is. What is
// filled in is not looked at again, so a piece typed by the player may hold braces.
std::string fill(std::string_view pattern, Args args);

// The lookups. Texts without pieces come back as the catalogue's own string (or the original),
// which lives as long as the program.
const char* tr(const char* msgid);
std::string tr(const char* msgid, Args args);
const char* trc(const char* context, const char* msgid);
std::string trc(const char* context, const char* msgid, Args args);
std::string trn(const char* msgid, long long n, Args args = {});
std::string trnc(const char* context, const char* msgid, long long n, Args args = {});

// ---- The language shown ----

// The language of the originals: it needs no catalogue.
inline constexpr const char* kOriginalLanguage = "zh";

// Binds the catalogues under `localeDir` (LANG/LC_MESSAGES/driftwood.mo) and sets the message
// locale up so that gettext follows setLanguage even where the system has only the "C" locale
// (under which gettext would ignore LANGUAGE). Safe to call again.
void setup(const std::string& localeDir);
// The catalogue folder that setup bound ("" before it).
const std::string& localeDir();

// The language the environment asks for, among `known` (codes such as "zh", "en"): the first
// entry of LANGUAGE's list that names one, then the first set of LC_ALL, LC_MESSAGES and LANG
// ("zh_CN.UTF-8" names "zh"). "" when none does. Reads the environment as the program found it.
std::string languageFromEnvironment(const std::vector<std::string>& known);
// The same from given values (null or empty for unset).
std::string languageFromLocale(const char* language, const char* lcAll, const char* lcMessages,
                               const char* lang, const std::vector<std::string>& known);

// Shows texts in `code` from now on (kOriginalLanguage: the originals). Counts a change.
void setLanguage(const std::string& code);
// The code set last (kOriginalLanguage before any).
const std::string& language();
// Goes up by one with every change of language, so that a text made once can tell it is stale.
unsigned generation();

}  // namespace i18n

using i18n::tr;
using i18n::trc;
using i18n::trn;
using i18n::trnc;

// Marks a table's text for the catalogue; it is translated where it is shown.
#define N_(msgid) msgid
#define NC_(context, msgid) msgid
#define NCN_(context, msgid) msgid

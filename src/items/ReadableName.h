#pragma once
#include <string>
#include <string_view>

// The readable form of an enumeration name: "FloatingWoodenBox" reads "Floating Wooden Box".
// A blank goes between an upper-case letter and an upper-case letter that starts a word, before
// every upper-case letter that follows anything else, and after every Latin letter that is
// followed by something that is not one. Texts without Latin letters come back unchanged.
std::string HELPER_FormatFixEnumStringToSpaced(std::string_view s);

#pragma once
#include <string>

// The interface fonts: the Chinese font from fontconfig, rasterised at the interface scale's
// pixel sizes with only the glyphs of the game's own texts (and ASCII), so the atlas stays small.
// Texts from outside (typed map names) add their glyphs on the fly.
namespace gamefonts {

bool findFont(std::string* error);
// Rebuilds the atlas when the scale's pixel sizes changed or new glyphs were noted. Call outside
// an ImGui frame. True when it rebuilt.
bool rebuildIfNeeded(float scale);
// Makes sure the glyphs of text will be in the next atlas.
void noteText(const std::string& text);
// Glyphs the atlas holds (for the size check of the tests and the dev line).
int glyphCount();

}  // namespace gamefonts

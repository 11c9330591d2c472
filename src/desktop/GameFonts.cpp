#include "desktop/GameFonts.h"

#include <fontconfig/fontconfig.h>
#include <imgui.h>

#include <cmath>
#include <optional>
#include <set>

#include "backends/imgui_impl_opengl3.h"
#include "desktop/GameTexts.inc"
#include "desktop/Theme.h"

namespace gamefonts {

namespace {

struct FontFile {
    std::string path;
    int index = 0;
};

std::optional<FontFile> gFont;
int gBodyPx = 0;
bool gDirty = true;
std::set<ImWchar> gExtra;  // glyphs of outside texts
int gGlyphs = 0;
// The title font only ever shows these (and ASCII): rasterising every glyph that large would
// make the atlas several times bigger.
const char* const kTitleGlyphs =
    "漂流木 Driftwood 暂停 新游戏 加载游戏 选项 帮助 金币商店 每日奖励 你已经死了 睡觉";

// One UTF-8 sequence to a code point; advances p. Invalid bytes read as U+FFFD.
unsigned decode(const char*& p) {
    const auto b = static_cast<unsigned char>(*p++);
    if (b < 0x80) return b;
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (n == 0) return 0xFFFD;
    unsigned c = b & (0x3F >> n);
    while (n-- > 0) {
        const auto x = static_cast<unsigned char>(*p);
        if ((x & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (x & 0x3F);
        ++p;
    }
    return c;
}

}  // namespace

bool findFont(std::string* error) {
    if (gFont) return true;
    if (!FcInit()) {
        if (error) *error = "fontconfig cannot start";
        return false;
    }
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("WenQuanYi Micro Hei:lang=zh-cn"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        FcCharSet* cs = nullptr;
        int index = 0;
        // fontconfig falls back to any font at all: the match must really hold Chinese.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, 0x91d1) &&
            FcCharSetHasChar(cs, 0x5e01)) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            gFont = FontFile{reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    if (!gFont && error)
        *error = "no Chinese font found through fontconfig; install the package fonts-wqy-microhei";
    return static_cast<bool>(gFont);
}

void noteText(const std::string& text) {
    ImFont* f = theme::font(theme::FontSize::Body);
    const char* p = text.c_str();
    while (*p) {
        const unsigned c = decode(p);
        if (c < 0x80 || c > 0xFFFF) continue;
        const auto w = static_cast<ImWchar>(c);
        if (gExtra.count(w)) continue;
        if (f && f->FindGlyphNoFallback(w)) continue;
        gExtra.insert(w);
        gDirty = true;
    }
}

int glyphCount() {
    return gGlyphs;
}

bool rebuildIfNeeded(float scale) {
    if (!gFont) return false;
    const int bodyPx = static_cast<int>(std::lround(theme::fontUnits(theme::FontSize::Body) * scale));
    if (!gDirty && bodyPx == gBodyPx) return false;
    gDirty = false;
    gBodyPx = bodyPx;

    ImGuiIO& io = ImGui::GetIO();
    // Before the first frame the back end makes the atlas texture with its other objects.
    const bool uploaded = io.Fonts->TexID != ImTextureID{};
    io.Fonts->Clear();
    static ImVector<ImWchar> textRanges, titleRanges;
    {
        ImFontGlyphRangesBuilder b;
        b.AddRanges(io.Fonts->GetGlyphRangesDefault());
        b.AddText(kGameTexts);
        for (ImWchar w : gExtra)
            b.AddChar(w);
        b.AddChar(0x2026);  // the ellipsis of long names
        textRanges.clear();
        b.BuildRanges(&textRanges);
    }
    {
        ImFontGlyphRangesBuilder b;
        b.AddRanges(io.Fonts->GetGlyphRangesDefault());
        b.AddText(kTitleGlyphs);
        titleRanges.clear();
        b.BuildRanges(&titleRanges);
    }
    ImFontConfig cfg;
    cfg.FontNo = gFont->index;
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = true;
    for (int i = 0; i < static_cast<int>(theme::FontSize::Count); ++i) {
        const auto s = static_cast<theme::FontSize>(i);
        const float px = std::max(8.f, std::round(theme::fontUnits(s) * scale));
        const ImWchar* ranges = s == theme::FontSize::Title ? titleRanges.Data : textRanges.Data;
        theme::setFont(s, io.Fonts->AddFontFromFileTTF(gFont->path.c_str(), px, &cfg, ranges));
    }
    io.Fonts->Build();
    io.FontDefault = theme::font(theme::FontSize::Body);
    gGlyphs = 0;
    if (ImFont* f = theme::font(theme::FontSize::Body)) gGlyphs = f->Glyphs.Size;
    // Only the atlas texture is replaced: remaking all of the back end's objects leaves a stale
    // GL error behind (it re-binds the buffers it just deleted), which fails the next read-back.
    if (uploaded) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    return true;
}

}  // namespace gamefonts

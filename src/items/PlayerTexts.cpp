#include "items/PlayerTexts.h"

#include <pugixml.hpp>

#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"

namespace {
const char* const kHintHook = N_(
    "扔出钩子从水中抓取物品。\n长按“使用”按钮可将其扔得更远。\n用钩子或其他工具保护木筏\n或自己免受鲨鱼的伤害"
    "。");

const StaticReset kResetRegistered([] { PlayerTexts::restoreDefaults(); });
}  // namespace

std::string PlayerTexts::hint_hook = kHintHook;

void PlayerTexts::restoreDefaults() {
    hint_hook = kHintHook;
}

void PlayerTextsLoader::SetupLanguage(const std::string& name) {
    // Resources may be named with or without their extension.
    auto text = files::readAll(engine().paths.asset(name));
    if (!text) text = files::readAll(engine().paths.asset(name + ".xml"));
    pugi::xml_document doc;
    if (text) doc.load_buffer(text->data(), text->size());
    // Without a resource the document stays empty and lang is a null node, whose children are null
    // too, so the field is logged as missing and keeps its text. A child that is present but empty
    // sets an empty text.
    pugi::xml_node lang = doc.child("language");
    struct Field {
        const char* name;
        std::string* value;
    };
    const Field fields[] = {{"hint_hook", &PlayerTexts::hint_hook}};
    for (const Field& f : fields) {
        pugi::xml_node n = lang.child(f.name);
        if (!n) {
            debugLog().debug("File " + name + " is missing " + f.name);
            continue;
        }
        *f.value = n.child_value();
    }
}

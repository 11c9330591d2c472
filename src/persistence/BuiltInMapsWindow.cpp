/*
 * Keeps the list of built-in maps and passes an install click on to BuiltInMapInstaller. addEntry
 * builds a child object for each map, Show calls OnShow on the previews that still exist, and
 * Clicked_Install takes the entry's position in the list.
 */
#include "persistence/BuiltInMapsWindow.h"

#include "core/CoreGameplay.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "persistence/BuiltInMapInstaller.h"
#include "pictures/StreamableImage.h"

void BuiltInMapsWindow::remapRefs(const RefRemap& m) {
    // preview is the only object reference in an Entry.
    for (Entry& e : entries)
        m.remap(e.preview);
}

void BuiltInMapsWindow::addEntry(const std::string& saveName, int goldAmount, const std::string& previewKey,
                                 const std::string& previewLink) {
    GameObject* o = gameObject()->scene()->createObject("Preview_" + previewKey, transform());
    StreamableImage* img = o->addComponent<StreamableImage>();
    img->Name = previewKey;
    img->Link = previewLink;
    entries.push_back({saveName, goldAmount, Ref<StreamableImage>(img)});
}

void BuiltInMapsWindow::Show() {
    shown = true;
    for (Entry& e : entries)
        if (StreamableImage* img = e.preview.get()) img->OnShow();
}

void BuiltInMapsWindow::Clicked_Install(size_t index) {
    if (index >= entries.size()) return;
    // The key comes from CoreGameplay, so without that singleton a click does nothing.
    if (CoreGameplay* director = CoreGameplay::Singleton)
        BuiltInMapInstaller(director->mapAssetKey)
            .GiveHiddenMap(entries[index].saveName, entries[index].goldAmount);
}

/*
 * Registers the native, MusicXML and compressed MusicXML importers with the core. Calling it again
 * does no harm to the list: once an importer with the kvx format code is found, it returns without
 * adding any.
 */
#include "kv/scoreio.h"

#include "kv/core.h"
#include "kv/musicxmlimporter.h"
#include "kv/nativeimporter.h"

namespace kv {

void registerScoreImporters()
{
    Core& core = Core::instance();
    for (int i = 0; i < core.importersCount(); ++i) {
        if (core.importer(i)->formatCode() == Importer::formatCodeOf("kvx"))
            return;
    }
    core.registerImporter(std::make_unique<NativeImporter>());
    core.registerImporter(std::make_unique<MusicXmlImporter>());
    core.registerImporter(std::make_unique<CompressedMusicXmlImporter>());
}

} // namespace kv

/*
 * Decides by the kind of staff which of the two collectors receives a bar and an offset, never
 * both.
 */
#include "renderer/bands/kvstringedtablaturerenderer.h"

#include "kv/bar.h"

void KVStringedTablatureRenderer::drawBarHeaderTexts(int, const kv::MasterBar*) {}

void KVStringedTablatureRenderer::collectBandElements(int staff, const utils::rational& offset,
                                                      const kv::Bar* bar)
{
    // A missing bar and a simile bar add no elements; the null test has to come first because the
    // bar is dereferenced next.
    if (!bar || bar->isSimileBar())
        return;
    if (isSlashStaff())
        collectSlashBandElements(staff, offset, bar);
    else
        collectTablatureBandElements(staff, offset, bar);
}

void KVStringedTablatureRenderer::collectSlashBandElements(int, const utils::rational&,
                                                           const kv::Bar*)
{
}

void KVStringedTablatureRenderer::collectTablatureBandElements(int, const utils::rational&,
                                                               const kv::Bar*)
{
}

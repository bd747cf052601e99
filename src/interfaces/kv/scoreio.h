#pragma once

namespace kv {

// Registers the score formats of this library with the core: the native container first, then
// MusicXML and compressed MusicXML. Calling it again does nothing.
void registerScoreImporters();

} // namespace kv

#pragma once

#include "renderer/shownsystem.h"

// A score whose first track a renderer shows (view type 2), for the band tests to build
// systems over. `space` > 0 sets the space size first.
struct BandTestScore : ShownSystem
{
    explicit BandTestScore(std::unique_ptr<kv::Score> built, int space = 0)
        : ShownSystem(std::move(built), {2}, [space](KVRendererStylesheet& stylesheet) {
              if (space > 0)
                  stylesheet.setIntValue("Global/spaceSizePixel", space);
          })
    {
    }
};

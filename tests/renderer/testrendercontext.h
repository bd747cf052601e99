#pragma once

#include "renderer/interfaces/kvrendercontext.h"

#include <QSize>

// View values a test sets, with the defaults of the built-in style.
struct TestViewValues
{
    float zoomValue = 1.0f;
    QSize dpiValue{96, 96};
    int space = 6;
    float grace = 0.65f;
    float grayed = 0.3f;
    float adjustment = 0.16f;
    bool debugging = false;
    bool printing = false;
};

// Fixed view values for the glyph cache and text fonts.
struct TestRenderContext : KVRenderContext, TestViewValues
{
    const KVRendererStylesheet* style = nullptr;

    float zoom() const override { return zoomValue; }
    QSize dpi() const override { return dpiValue; }
    int spaceSize() const override { return space; }
    float graceNoteScaleFactor() const override { return grace; }
    float grayedOpacity() const override { return grayed; }
    float fontSizeAdjustment() const override { return adjustment; }
    bool isDebugging() const override { return debugging; }
    bool isPrinting() const override { return printing; }
    const KVRendererStylesheet* stylesheet() const override { return style; }
};

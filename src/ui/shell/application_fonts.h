#pragma once

namespace fernhollow::ui {

// Loads the text font (DejaVu Sans) and the Material Icons font into the application, so every
// screen, offscreen renders included, has real glyphs. Sets DejaVu Sans as the application font.
// Call once after the QApplication exists; later calls do nothing. False when a font file is missing.
bool installApplicationFonts();

}  // namespace fernhollow::ui

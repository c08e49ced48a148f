#pragma once
// The small black pictures of the navigator's buttons and the grid's indicator column.

#include <QIcon>

namespace platform::ui {

enum class Glyph { First, Prior, Next, Last, Insert, Delete, Editing, Inserting };

QIcon GlyphIcon(Glyph glyph);

} // namespace platform::ui

#pragma once
// The viewer's pictures: one per statistic column (terrain swatches, resource symbols, river,
// lake, huts) and one for a rule set. Drawn in code so they scale with the icon size.

#include <QIcon>
#include <QPixmap>

#include <vector>

constexpr int kRuleSetPicture = 32;
constexpr int kPictureCount = 33;

// Picture `index` (0..31 the statistics in grid order, 32 the rule set) at size by size pixels.
QPixmap DrawColumnPicture(int index, int size);

// The picture list (the 33 pictures in order) as icons of several sizes.
std::vector<QIcon> MakeImageList();

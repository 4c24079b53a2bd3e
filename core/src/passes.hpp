// The passes of the conversion engine; driver.cpp alone knows their order.
#pragma once
#include <vector>

#include "run.hpp"

namespace tovel {

// Palette fitting of the fitting route.
Grid fitPalette(Run& run, const std::vector<int>& allow);

// Ink-drawing paths: true when the grid was replaced and the run ends.
bool paperInk(Grid& result, const Run& run, const std::vector<int>& allow);
bool denseInk(Grid& result, const Run& run, const std::vector<int>& allow);

// Line-art repairs and finishing of the easy anime chain.
void joinInk(Grid& result, const Run& run);
void settleIslands(Grid& result, const Run& run);
void trimNeutralShades(Grid& result, const Run& run);
void finishAnime(Grid& result, const Run& run);

// Consolidation of small colour groups, then refit of large fills.
void consolidate(Grid& result, const Run& run);
void refit(Grid& result, const Run& run, const std::vector<int>& allow);

// The direct route with its clean-ups; fills grid (all -1 on entry).
void directRoute(Run& run, Grid& grid);

}  // namespace tovel

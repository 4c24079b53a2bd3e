// The decisions of the conversion driver, apart for their tests.
#pragma once
#include <vector>

#include "run.hpp"

namespace tovel {

// Whether the request takes the fitting route (else the direct route).
bool takesFittingRoute(const Request& req);

// A neutral picture: no cell that is opaque in the pass source has a channel spread above 6.
bool isMono(const Run& run);

// The mono guard's allow: the neutrals of allow when they hold a dark and a light one, else allow.
std::vector<int> monoAllow(const Run& run, const std::vector<int>& allow);

// Fills the per-run data of a request (rgb, labs, buf, the pass source).
void setUp(Run& run);

}  // namespace tovel

// Palette fitting: selection, assignment and smoothing on small pictures, and the fast paths against
// a plain transcription of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <limits>
#include <memory>
#include <random>

#include "detmath.hpp"
#include "driver.hpp"
#include "fit.hpp"
#include "fit_totals.hpp"
#include "passes.hpp"
#include "stores.hpp"
#include "tovel/colour.hpp"

namespace tovel {
namespace {

using Rgba = std::array<int, 4>;

// A request with its per-run data, built the way the driver builds it.
struct Job {
  Request req;
  std::unique_ptr<Run> run;

  void prepare() {
    run = std::make_unique<Run>(req);
    setUp(*run);
  }
  Grid fit() {
    prepare();
    return fitPalette(*run, req.allow);
  }
};

std::string hexOf(int r, int g, int b) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
  return text;
}

Palette paletteOf(const std::vector<std::array<int, 3>>& colours) {
  Palette p;
  for (size_t k = 0; k < colours.size(); ++k)
    p.push_back({"C" + std::to_string(k), hexOf(colours[k][0], colours[k][1], colours[k][2])});
  return p;
}

// A picture from rows of one-letter colour names (' ' transparent).
Job picture(const std::vector<std::string>& rows, const std::map<char, Rgba>& colours,
              const std::vector<std::array<int, 3>>& swatches) {
  Job s;
  s.req.method = "cartoon";
  s.req.h = int(rows.size());
  s.req.w = int(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) {
      Rgba px = c == ' ' ? Rgba{0, 0, 0, 0} : colours.at(c);
      for (int v : px) s.req.data.push_back(uint8_t(v));
    }
  s.req.palette = paletteOf(swatches);
  for (size_t k = 0; k < swatches.size(); ++k) s.req.allow.push_back(int(k));
  return s;
}

std::vector<int> distinct(const Grid& g) {
  std::vector<int> out;
  for (int v : g)
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Plain transcription of selection and assignment, without any of the fast paths. ----

std::vector<int> plainChoose(const Run& run, const Samples& s, const std::vector<int>& allow, double ls) {
  const Request& req = run.req;
  size_t A = allow.size(), S = s.size();
  std::vector<std::vector<float>> cost(A, std::vector<float>(S));
  for (size_t a = 0; a < A; ++a)
    for (size_t k = 0; k < S; ++k)
      cost[a][k] = float(s.weight[k] * sourceLoss(s.rgb[k][0], s.rgb[k][1], s.rgb[k][2], s.lab[k].L,
                                                  s.lab[k].a, s.lab[k].b, run.rgb[allow[a]],
                                                  run.labs[allow[a]]));
  size_t limit = A;
  if (req.maxColors > 0 && size_t(req.maxColors) < A) limit = req.maxColors;
  double mass = 0;
  for (double w : s.weight) mass += w;
  bool easy = req.anime && req.difficulty == "easy";
  double flat = 0;
  if (easy) {
    std::vector<double> w = s.weight;
    std::sort(w.begin(), w.end(), std::greater<double>());
    double top = 0;
    for (size_t k = 0; k < w.size() && k < 12; ++k) top += w[k];
    flat = top / mass;
  }
  double penalty = mass * ((ls / 100) * (ls / 100)) * (0.65 + std::max(0.0, flat - 0.55) * 5);
  std::vector<int> chosen, remaining;
  for (size_t a = 0; a < A; ++a) remaining.push_back(int(a));
  std::vector<double> best(S, std::numeric_limits<double>::infinity());
  while (chosen.size() < limit) {
    int cand = -1;
    double least = std::numeric_limits<double>::infinity();
    for (int a : remaining) {
      double t = 0;
      for (size_t k = 0; k < S; ++k) t += std::min(double(cost[a][k]), best[k]);
      if (t < least) least = t, cand = a;
    }
    if (cand < 0) break;
    if (!chosen.empty()) {
      double sb = 0;
      for (double b : best) sb += b;
      if (sb - least <= penalty) {
        if (!easy) break;
        int t = -1;
        double top = 0;
        for (size_t k = 0; k < S; ++k) {
          auto& m = s.rgb[k];
          double spread = std::max({m[0], m[1], m[2]}) - std::min({m[0], m[1], m[2]});
          if (s.weight[k] >= 3 && spread >= 85 && best[k] / s.weight[k] >= 235 && best[k] > top)
            top = best[k], t = int(k);
        }
        if (t < 0) break;
        double v = best[t];
        int sw = -1;
        for (int a : remaining)
          if (cost[a][t] < v) v = cost[a][t], sw = a;
        if (v > 0.4 * best[t]) break;
        cand = sw;
      }
    }
    chosen.push_back(cand);
    remaining.erase(std::find(remaining.begin(), remaining.end(), cand));
    for (size_t k = 0; k < S; ++k) best[k] = std::min(best[k], double(cost[cand][k]));
  }
  for (int pass = 0; pass < 4 && !chosen.empty(); ++pass) {
    std::vector<std::vector<int>> groups(chosen.size());
    for (size_t k = 0; k < S; ++k) {
      size_t at = 0;
      for (size_t p = 1; p < chosen.size(); ++p)
        if (cost[chosen[p]][k] < cost[chosen[at]][k]) at = p;
      groups[at].push_back(int(k));
    }
    bool changed = false;
    for (size_t p = 0; p < chosen.size(); ++p) {
      if (groups[p].empty()) continue;
      auto loss = [&](int a) {
        double t = 0;
        for (int k : groups[p]) t += cost[a][k];
        return t;
      };
      int winner = chosen[p];
      double least = loss(winner);
      for (int a : remaining)
        if (loss(a) < least) least = loss(a), winner = a;
      if (winner != chosen[p]) {
        remaining.erase(std::find(remaining.begin(), remaining.end(), winner));
        remaining.push_back(chosen[p]);
        chosen[p] = winner;
        changed = true;
      }
    }
    if (!changed) break;
  }
  for (int& a : chosen) a = allow[a];
  return chosen;
}

Grid plainAssign(const Run& run, const std::vector<int>& chosen) {
  Grid grid(run.n, -1);
  for (int i = 0; i < run.n; ++i) {
    if (run.buf[4 * i + 3] < 110) continue;
    double r = run.adj(run.buf[4 * i]), g = run.adj(run.buf[4 * i + 1]), b = run.adj(run.buf[4 * i + 2]);
    Lab c = lab(r, g, b);
    float v[6] = {float(r), float(g), float(b), float(c.L), float(c.a), float(c.b)};
    double least = std::numeric_limits<double>::infinity();
    for (int id : chosen) {
      double e = sourceLoss(v[0], v[1], v[2], v[3], v[4], v[5], run.rgb[id], run.labs[id]);
      if (e < least) least = e, grid[i] = int16_t(id);
    }
  }
  return grid;
}

// Random pictures: flat patches with a little noise, some transparency, random adjustments.
Job randomJob(std::mt19937& rng, const Palette& table) {
  Job s;
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const char* methods[] = {"cartoon", "photo", "strong"};
  const char* levels[] = {"", "easy", "detail"};
  s.req.method = methods[pick(3)];
  s.req.anime = pick(3) == 0;
  s.req.protect = pick(2) == 0;
  s.req.clean = pick(3) == 0;
  s.req.difficulty = levels[pick(3)];
  s.req.strength = pick(3) == 0 ? 0 : pick(101);
  s.req.maxColors = pick(2) == 0 ? 0 : 1 + pick(40);
  s.req.contrast = pick(2) == 0 ? 0 : pick(171) - 70;
  s.req.bright = pick(2) == 0 ? 0 : pick(181) - 90;
  s.req.w = 4 + pick(40);
  s.req.h = 4 + pick(40);
  std::vector<Rgba> patch;
  int colours = 1 + pick(12);
  for (int k = 0; k < colours; ++k) patch.push_back({pick(256), pick(256), pick(256), 255});
  int noise = pick(3) == 0 ? 0 : 1 + pick(40);
  for (int y = 0; y < s.req.h; ++y)
    for (int x = 0; x < s.req.w; ++x) {
      Rgba px = patch[((x / 5) * 7 + (y / 4) * 3 + (x * y) % 5) % colours];
      if (pick(20) == 0) px[3] = pick(256);
      for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + (noise ? pick(2 * noise + 1) - noise : 0), 0, 255);
      for (int v : px) s.req.data.push_back(uint8_t(v));
    }
  s.req.palette = table;
  for (size_t k = 0; k < table.size(); ++k)
    if (pick(4) != 0) s.req.allow.push_back(int(k));
  if (s.req.allow.empty()) s.req.allow.push_back(0);
  return s;
}

// Plain transcriptions of the cell colours, the histogram and the boundary sweeps, for the whole fit.
CellColours plainCellColours(const Run& run) {
  CellColours cells;
  cells.of.assign(run.n, -1);
  for (int i = 0; i < run.n; ++i) {
    if (run.buf[4 * i + 3] < 110) continue;
    double r = run.adj(run.buf[4 * i]), g = run.adj(run.buf[4 * i + 1]), b = run.adj(run.buf[4 * i + 2]);
    Lab c = lab(r, g, b);
    cells.of[i] = int32_t(cells.colours.size());
    cells.colours.push_back({{float(r), float(g), float(b), float(c.L), float(c.a), float(c.b)}});
  }
  return cells;
}

Samples plainSamples(const Run& run, const std::vector<uint8_t>& mask) {
  std::vector<int> order;
  std::map<int, std::array<double, 4>> bins;
  for (int i = 0; i < run.n; ++i) {
    if (run.buf[4 * i + 3] < 110) continue;
    double r = run.adj(run.buf[4 * i]), g = run.adj(run.buf[4 * i + 1]), b = run.adj(run.buf[4 * i + 2]);
    int key = int(std::floor(r / 16)) * 256 + int(std::floor(g / 16)) * 16 + int(std::floor(b / 16));
    double wt = !mask.empty() && mask[i] ? 3 : 1;
    if (!bins.count(key)) order.push_back(key);
    auto& bin = bins[key];
    bin[0] += r * wt, bin[1] += g * wt, bin[2] += b * wt, bin[3] += wt;
  }
  Samples s;
  for (int key : order) {
    auto& bin = bins[key];
    s.rgb.push_back({bin[0] / bin[3], bin[1] / bin[3], bin[2] / bin[3]});
    s.lab.push_back(lab(bin[0] / bin[3], bin[1] / bin[3], bin[2] / bin[3]));
    s.weight.push_back(bin[3]);
  }
  return s;
}

void plainSweeps(Grid& grid, const Run& run, const CellColours& cells, const std::vector<uint8_t>& mask,
                 double ls) {
  double weight = ls * 0.43 + (run.req.clean ? 7 : 0);
  auto error = [&](int i, int id) { return colourLoss(run, cells.colours[cells.of[i]], id); };
  auto visit = [&](int i) {
    if (grid[i] < 0 || (!mask.empty() && mask[i])) return;
    std::vector<std::pair<int16_t, double>> votes;
    run.each(i, [&](int j) {
      if (grid[j] == -1) return;
      const auto& a = cells.colours[cells.of[i]].v;
      const auto& b = cells.colours[cells.of[j]].v;
      double d = std::fabs(double(a[0]) - b[0]) + std::fabs(double(a[1]) - b[1]) + std::fabs(double(a[2]) - b[2]);
      double vote = run.req.protect ? 1 / (1 + d / 65) : 1 / (1 + d / 180);
      auto at = std::find_if(votes.begin(), votes.end(), [&](auto& v) { return v.first == grid[j]; });
      if (at == votes.end()) votes.push_back({grid[j], vote});
      else at->second += vote;
    });
    double own = 0;
    for (auto& v : votes)
      if (v.first == grid[i]) own = v.second;
    double best = error(i, grid[i]) - weight * own;
    for (auto& v : votes) {
      double cost = error(i, v.first) - weight * v.second;
      if (cost < best) best = cost, grid[i] = v.first;
    }
  };
  for (int i = 0; i < run.n; ++i) visit(i);
  for (int i = run.n - 1; i >= 0; --i) visit(i);
}

std::vector<uint8_t> plainAnimeMask(Run& run) {
  const std::vector<float> copy = run.buf;
  auto at = [&](int i, int c) { return double(copy[4 * i + c]); };
  auto skin = [&](int i) {
    return at(i, 0) > 115 && at(i, 0) > at(i, 1) + 6 && at(i, 1) >= at(i, 2) - 5 && at(i, 0) - at(i, 2) < 130;
  };
  auto lum = [&](int i) { return (3 * at(i, 0) + 6 * at(i, 1) + at(i, 2)) / 10; };
  std::vector<uint8_t> mask(run.n, 0);
  for (int i = 0; i < run.n; ++i) {
    if (at(i, 3) < 110) continue;
    double edge = 0, sum[3] = {0, 0, 0};
    int face = 0, count = 0;
    run.each(i, [&](int j) {
      if (at(j, 3) < 110) return;
      edge = std::max(edge, std::fabs(lum(i) - lum(j)));
      if (!skin(j)) return;
      ++face;
      double d = std::fabs(at(i, 0) - at(j, 0)) + std::fabs(at(i, 1) - at(j, 1)) + std::fabs(at(i, 2) - at(j, 2));
      if (skin(i) && d <= 42) {
        for (int c = 0; c < 3; ++c) sum[c] += at(j, c);
        ++count;
      }
    });
    bool blush = face > 0 && at(i, 0) > 165 && at(i, 0) - at(i, 1) > 32 && at(i, 2) > at(i, 1) + 6;
    if (blush || (edge > 62 && (lum(i) < 95 || lum(i) > 222))) mask[i] = 1;
    else if (count >= 2)
      for (int c = 0; c < 3; ++c) run.buf[4 * i + c] = float(0.65 * at(i, c) + 0.35 * sum[c] / count);
  }
  return mask;
}

void plainIslands(Grid& grid, const Run& run, const CellColours& cells, const std::vector<uint8_t>& mask) {
  auto error = [&](int i, int id) { return colourLoss(run, cells.colours[cells.of[i]], id); };
  std::vector<bool> visited(run.n, false);
  for (int start = 0; start < run.n; ++start) {
    if (visited[start] || grid[start] == -1) continue;
    int16_t value = grid[start];
    std::vector<int> region{start};
    visited[start] = true;
    std::vector<std::pair<int16_t, int>> border;
    for (size_t head = 0; head < region.size(); ++head)
      run.each(region[head], [&](int j) {
        if (!visited[j] && grid[j] == value) {
          visited[j] = true;
          region.push_back(j);
        } else if (region.size() <= 4 && grid[j] != value && grid[j] != -1) {
          auto at = std::find_if(border.begin(), border.end(), [&](auto& b) { return b.first == grid[j]; });
          if (at == border.end()) border.push_back({grid[j], 1});
          else ++at->second;
        }
      });
    if (region.size() > 4) continue;
    if (std::any_of(region.begin(), region.end(), [&](int i) { return !mask.empty() && mask[i]; })) continue;
    int16_t best = value;
    double limit = 0, size = double(region.size());
    for (auto& [c, count] : border) {
      double cost = 0;
      for (int i : region) cost += error(i, c) - error(i, value);
      double delta = cost / size - 55 * count / size;
      if (delta < limit) limit = delta, best = c;
    }
    for (int i : region) grid[i] = best;
  }
}

Grid plainFit(Run& run, const std::vector<int>& allow) {
  const Request& req = run.req;
  std::vector<uint8_t> mask;
  if (req.anime && req.protect) mask = plainAnimeMask(run);
  CellColours cells = plainCellColours(run);
  if (cells.colours.empty()) return Grid(run.n, -1);
  double ls = levelStrength(req);
  std::vector<int> chosen = plainChoose(run, plainSamples(run, mask), allow, ls);
  Grid grid = plainAssign(run, chosen);
  CellError error{run, cells};
  if (ls != 0 || req.clean) {
    plainSweeps(grid, run, cells, mask, ls);
    resolveTransitionTones(grid, run, error, mask, ls);
  }
  if (req.difficulty == "easy") plainIslands(grid, run, cells, mask);
  return grid;
}

// A photo-like picture: smooth gradients with noise, nearly every cell a colour of its own.
Job photoJob(std::mt19937& rng, const Palette& table) {
  Job s = randomJob(rng, table);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  s.req.w = 60 + pick(60);
  s.req.h = 60 + pick(60);
  s.req.data.clear();
  int noise = 4 + pick(20);
  double phase = pick(100) / 10.0;
  for (int y = 0; y < s.req.h; ++y)
    for (int x = 0; x < s.req.w; ++x) {
      double u = double(x) / s.req.w, v = double(y) / s.req.h;
      double c[3] = {40 + 200 * u, 60 + 150 * v + 30 * std::sin(6 * u + phase), 220 - 180 * u * v};
      for (double ch : c) s.req.data.push_back(uint8_t(std::clamp(int(ch) + pick(2 * noise + 1) - noise, 0, 255)));
      s.req.data.push_back(pick(40) == 0 ? uint8_t(pick(256)) : 255);
    }
  return s;
}

// Working values off the byte lattice, as the profile pass leaves them.
void offLattice(Run& run, unsigned seed) {
  std::mt19937 rng(seed);
  for (size_t k = 0; k < run.buf.size(); ++k)
    if (k % 4 != 3) run.buf[k] = float(run.buf[k] + (int(rng() % 2001) - 1000) / 997.0);
}

TEST(FitExact, WholeFitMatchesThePlainRules) {
  std::mt19937 rng(77031);
  const Palette& mard = *builtinTable("MARD 291");
  for (int round = 0; round < 48; ++round) {
    Job s = round % 2 == 0 ? photoJob(rng, mard) : randomJob(rng, mard);
    bool off = round % 3 == 1;
    s.prepare();
    if (off) offLattice(*s.run, round);
    Grid fast = fitPalette(*s.run, s.req.allow);
    s.prepare();
    if (off) offLattice(*s.run, round);
    ASSERT_EQ(fast, plainFit(*s.run, s.req.allow))
        << "round " << round << " " << s.req.method << " " << s.req.difficulty << " " << s.req.w << "x" << s.req.h;
  }
}

TEST(FitExact, FastSelectionAndAssignmentMatchThePlainRules) {
  std::mt19937 rng(20240611);
  // A table with repeated colours, so that ties between swatches are common.
  Palette repeats = paletteOf({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {200, 30, 40}, {200, 30, 40},
                               {30, 120, 200}, {128, 128, 128}, {255, 255, 255}, {90, 200, 60}});
  const Palette& mard = *builtinTable("MARD 291");
  for (int round = 0; round < 160; ++round) {
    Job s = randomJob(rng, round % 4 == 0 ? repeats : mard);
    s.prepare();
    tovel::Run& run = *s.run;
    std::vector<uint8_t> mask;
    if (s.req.anime && s.req.protect) mask = animeMask(run.buf, run.n, run);
    CellColours cells = storeCellColours(run);
    if (cells.colours.empty()) continue;
    Samples samples = histogramSamples(run, cells, mask);
    double ls = levelStrength(s.req);
    std::vector<int> chosen = chooseSwatches(run, samples, s.req.allow, ls);
    ASSERT_EQ(chosen, plainChoose(run, samples, s.req.allow, ls)) << "round " << round;
    ASSERT_EQ(assignCells(run, cells, chosen), plainAssign(run, chosen)) << "round " << round;
    // Every allowed swatch as the chosen set exercises the pruned search on many candidates.
    ASSERT_EQ(assignCells(run, cells, s.req.allow), plainAssign(run, s.req.allow)) << "round " << round;
  }
}

// A photo-like picture of w x h against a whole table: colour hills with noise of +-noise, every cell
// opaque, nearly every cell a colour of its own when there is noise.
Job photoOf(int w, int h, int noise, unsigned seed, const Palette& table) {
  Job s;
  s.req.method = "cartoon";
  s.req.w = w;
  s.req.h = h;
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = double(x) / w, v = double(y) / h;
      double c[3] = {60 + 170 * u + 30 * std::sin(9 * v), 90 + 120 * v + 40 * std::sin(7 * u + 3 * v),
                     200 - 150 * u * v + 35 * std::cos(11 * u)};
      for (double ch : c)
        s.req.data.push_back(uint8_t(std::clamp(int(ch) + (noise ? int(rng() % (2 * noise + 1)) - noise : 0), 0, 255)));
      s.req.data.push_back(255);
    }
  s.req.palette = table;
  for (size_t k = 0; k < table.size(); ++k) s.req.allow.push_back(int(k));
  return s;
}

// Every colour of a table twice over: the second copy exactly (ties between swatches all along the
// selection), or one unit away in green (totals that differ by little).
Palette twinsOf(const Palette& table, int shift) {
  Palette out = table;
  for (const Swatch& s : table) {
    int r = std::stoi(s.hex.substr(1, 2), nullptr, 16), g = std::stoi(s.hex.substr(3, 2), nullptr, 16),
        b = std::stoi(s.hex.substr(5, 2), nullptr, 16);
    out.push_back({s.code + "'", hexOf(r, std::min(255, g + shift), b)});
  }
  return out;
}

TEST(FitExact, SelectionOnPhotosMatchesThePlainRules) {
  // Long selections on pictures with hundreds of samples, where the totals follow the fallen samples
  // for many rounds, and selections that end only when nothing gains at all.
  const Palette& mard = *builtinTable("MARD 291");
  const Palette twins = twinsOf(mard, 0), nearTwins = twinsOf(mard, 1);
  struct Case {
    const char* what;
    const Palette* table;
    int side, noise;
    double strength;
    int maxColors;
    const char* level;
  };
  for (Case c : {Case{"until nothing gains", &mard, 52, 12, 0, 0, ""},
                 Case{"a cap of 291 at strength 0", &mard, 40, 24, 0, 291, ""},
                 Case{"the middle level with a penalty", &mard, 52, 12, 30, 36, ""},
                 Case{"the easy level's least strength", &mard, 44, 6, 0, 0, "easy"},
                 Case{"every colour twice", &twins, 36, 12, 0, 60, ""},
                 Case{"every colour beside one a unit away", &nearTwins, 36, 12, 0, 0, ""},
                 Case{"a smooth picture without noise", &mard, 60, 0, 0, 0, "detail"}}) {
    Job s = photoOf(c.side, c.side, c.noise, 7, *c.table);
    s.req.strength = c.strength;
    s.req.maxColors = c.maxColors;
    s.req.difficulty = c.level;
    s.prepare();
    const tovel::Run& run = *s.run;
    CellColours cells = storeCellColours(run);
    Samples samples = histogramSamples(run, cells, {});
    double ls = levelStrength(s.req);
    std::vector<int> chosen = chooseSwatches(run, samples, s.req.allow, ls);
    ASSERT_EQ(chosen, plainChoose(run, samples, s.req.allow, ls)) << c.what;
    ASSERT_EQ(assignCells(run, cells, chosen), plainAssign(run, chosen)) << c.what;
  }
}

std::vector<int> everyIndexOf(const Palette& table, int step = 1) {
  std::vector<int> out;
  for (int k = 0; k < int(table.size()); k += step) out.push_back(k);
  return out;
}

TEST(FitExact, AssignmentMatchesThePlainRulesForFewAndManyColoursToABox) {
  // Pictures where a box of similar colours is shared by many cells, and ones where nearly every
  // cell has a colour of its own, each against several chosen sets.
  const Palette& mard = *builtinTable("MARD 291");
  const Palette twins = twinsOf(mard, 0);
  // Black and a near black in a checker: black, met first, leaves its box a cut that the near black,
  // far darker in Oklab than in RGB, cannot meet.
  Request checker;
  checker.method = "cartoon";
  checker.w = checker.h = 40;
  for (int i = 0; i < 1600; ++i)
    for (int v : ((i + i / 40) % 2 ? Rgba{7, 7, 7, 255} : Rgba{0, 0, 0, 255})) checker.data.push_back(uint8_t(v));
  checker.palette = paletteOf({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}});
  checker.allow = {0, 1, 2};
  struct Case {
    const char* what;
    Request req;
    std::vector<int> chosen;
  };
  for (const Case& c : std::vector<Case>{
           {"black and near black", checker, {1, 0, 2}},
           {"a smooth gradient, every swatch", photoOf(150, 150, 0, 3, mard).req, everyIndexOf(mard)},
           {"a smooth gradient, every other swatch", photoOf(150, 150, 0, 3, mard).req, everyIndexOf(mard, 2)},
           {"a noisy photo, every swatch", photoOf(52, 52, 12, 5, mard).req, everyIndexOf(mard)},
           {"a noisy photo, twin swatches", photoOf(52, 52, 12, 5, twins).req, everyIndexOf(twins)}}) {
    Job j;
    j.req = c.req;
    j.prepare();
    CellColours cells = storeCellColours(*j.run);
    ASSERT_EQ(assignCells(*j.run, cells, c.chosen), plainAssign(*j.run, c.chosen)) << c.what;
  }
}

TEST(FitTotals, RunningTotalsStayWithinTheirSlackAndTheWinnerIsThePlainOne) {
  // Costs of wildly different sizes make the running totals drift from the sums in sample order; the
  // slack must cover the drift, and the winner must be the plain rule's, ties to the first in order.
  struct Case {
    size_t samples, swatches;
    double smallest, largest;  // cost range, spread evenly in the exponent
  };
  for (Case c : {Case{40, 9, 1, 1e3}, Case{600, 37, 1e-3, 1e9}, Case{4096, 70, 1e-6, 1e12}}) {
    std::mt19937 rng(unsigned(c.samples));
    std::uniform_real_distribution<double> unit(0, 1);
    CostTable table(c.samples, c.swatches);
    for (size_t k = 0; k < c.samples; ++k)
      for (size_t a = 0; a < table.stride; ++a)
        table.of(k)[a] = float(c.smallest * std::pow(c.largest / c.smallest, unit(rng)));
    // Swatch 1 repeats swatch 0: their totals tie all along.
    for (size_t k = 0; k < c.samples; ++k) table.of(k)[1] = table.of(k)[0];
    std::vector<int> remaining(c.swatches);
    for (size_t a = 0; a < c.swatches; ++a) remaining[a] = int(c.swatches - 1 - a);
    std::vector<float> best(c.samples, std::numeric_limits<float>::infinity());
    GreedyTotals totals(table);
    BestSum bestSum;
    totals.sumAll(best);
    for (int round = 0; !remaining.empty(); ++round) {
      double least = std::numeric_limits<double>::infinity();
      int plain = -1;
      for (int a : remaining) {
        double sum = 0;
        for (size_t k = 0; k < c.samples; ++k) sum += std::min(double(table.of(k)[a]), double(best[k]));
        ASSERT_LE(std::fabs(totals.running(a) - sum), totals.slack(a)) << "round " << round << " swatch " << a;
        if (sum < least) least = sum, plain = a;
      }
      GreedyTotals::Reach reach = totals.reach(remaining);
      ASSERT_LE(reach.lo, least);
      ASSERT_GE(reach.hi, least);
      double total;
      ASSERT_EQ(totals.winner(best, true, total), plain) << "round " << round;
      ASSERT_EQ(total, least);
      // Take a swatch in no particular order, so that only some samples fall each time.
      int taken = remaining[size_t(round * 7) % remaining.size()];
      remaining.erase(std::find(remaining.begin(), remaining.end(), taken));
      std::vector<size_t> fell;
      std::vector<float> before, after;
      for (size_t k = 0; k < c.samples; ++k)
        if (table.of(k)[taken] < best[k]) {
          fell.push_back(k);
          before.push_back(best[k]);
          after.push_back(table.of(k)[taken]);
          best[k] = table.of(k)[taken];
        }
      if (round == 0) {
        totals.sumAll(best);
        bestSum.sumInOrder(best);
      } else {
        totals.follow(fell, before, after);
        bestSum.follow(before, after);
      }
      double sum = 0;
      for (float b : best) sum += b;
      ASSERT_LE(std::fabs(bestSum.running() - sum), bestSum.slack()) << "round " << round;
      ASSERT_EQ(bestSum.inOrder(best), sum);
    }
  }
}

TEST(FitExact, CubeRootEstimateStaysWithinItsBound) {
  // The stored Oklab values rely on the estimate being within 1e-14 of the exact cube root.
  std::mt19937_64 rng(5);
  const CubeRoots estimateCbrt;
  for (int k = 0; k < 200000; ++k) {
    double x = std::ldexp(1 + double(rng() >> 11) / 9007199254740992.0, -int(rng() % 40));
    double exact = detCbrt(x);
    ASSERT_LE(std::fabs(estimateCbrt(x) - exact), 1e-14 * exact) << x;
  }
  EXPECT_TRUE(std::isnan(estimateCbrt(0)));
  EXPECT_TRUE(std::isnan(estimateCbrt(-1)));
  EXPECT_TRUE(std::isnan(estimateCbrt(1e-310)));
}

// ---- Behaviour on small pictures. ----

const std::map<char, Rgba> kColours = {
    {'k', {10, 10, 10, 255}},   {'w', {250, 250, 250, 255}}, {'r', {220, 30, 30, 255}},
    {'g', {30, 180, 60, 255}},  {'b', {30, 60, 200, 255}},   {'h', {10, 10, 10, 105}},
    {'m', {128, 128, 128, 255}}};
const std::vector<std::array<int, 3>> kSwatches = {
    {0, 0, 0}, {255, 255, 255}, {220, 30, 30}, {30, 180, 60}, {30, 60, 200}, {128, 128, 128}};

TEST(FitPalette, TransparentCellsAreEmptyAndNothingOpaqueGivesAllEmpty) {
  Job none = picture({"hh ", "  h"}, kColours, kSwatches);
  EXPECT_EQ(none.fit(), Grid(6, -1));
  Job some = picture({"kh", " w"}, kColours, kSwatches);
  EXPECT_EQ(some.fit(), (Grid{0, -1, -1, 1}));
}

TEST(FitPalette, OneAllowedSwatchTakesEveryOpaqueCell) {
  Job s = picture({"krg", "b w", "mmk"}, kColours, kSwatches);
  s.req.allow = {3};
  s.req.difficulty = "easy";
  s.req.strength = 100;
  EXPECT_EQ(s.fit(), (Grid{3, 3, 3, 3, -1, 3, 3, 3, 3}));
}

TEST(FitPalette, LimitIsTheCapOrTheAllowedCount) {
  struct Case {
    int maxColors;
    size_t colours;
  };
  for (Case c : {Case{0, 5}, Case{50, 5}, Case{5, 5}, Case{3, 3}, Case{1, 1}}) {
    Job s = picture({"kkwwrr", "kkwwrr", "ggbbmm", "ggbbmm"}, kColours, kSwatches);
    s.req.maxColors = c.maxColors;
    // Grey is left out of allow: five swatches for six colours.
    s.req.allow = {0, 1, 2, 3, 4};
    EXPECT_EQ(distinct(s.fit()).size(), c.colours) << "cap " << c.maxColors;
  }
}

TEST(FitPalette, LevelStrengths) {
  struct Case {
    const char* level;
    double strength, expected;
  };
  for (Case c : {Case{"easy", 0, 60}, Case{"easy", 75, 75}, Case{"detail", 40, 10}, Case{"", 30, 30},
                 Case{"detail", 0, 0}}) {
    Request r;
    r.difficulty = c.level;
    r.strength = c.strength;
    EXPECT_EQ(levelStrength(r), c.expected) << c.level << " " << c.strength;
  }
}

TEST(FitPalette, OfTwoIdenticalSwatchesOnlyTheFirstIsChosen) {
  // Swatch 1 and 3 share a colour; at strength 0 everything that brings any gain is chosen.
  Job s = picture({"kkww", "kkww", "rrrr"}, kColours,
                    {{0, 0, 0}, {250, 250, 250}, {220, 30, 30}, {250, 250, 250}});
  Grid g = s.fit();
  EXPECT_EQ(distinct(g), (std::vector<int>{0, 1, 2}));
}

// Samples made by hand: (colour, weight) in bin order.
Samples samplesOf(const std::vector<std::pair<std::array<int, 3>, double>>& list) {
  Samples s;
  for (const auto& [c, w] : list) {
    s.rgb.push_back({double(c[0]), double(c[1]), double(c[2])});
    s.lab.push_back(lab(c[0], c[1], c[2]));
    s.weight.push_back(w);
  }
  return s;
}

Job palettedJob(const std::vector<std::array<int, 3>>& swatches) {
  Job j = picture({"k"}, kColours, swatches);
  j.prepare();
  return j;
}

TEST(FitSelect, PenaltyForAFurtherColour) {
  // Grey 95 over 90 cells, grey 97 over 10: the second swatch gains 10 x 6.17 = 61.7.
  struct Case {
    const char* level;
    double strength;
    bool anime;
    size_t colours;
  };
  for (Case c : {Case{"", 0, false, 2}, Case{"", 90, false, 2}, Case{"", 100, false, 1},
                 Case{"detail", 100, false, 2}, Case{"easy", 0, false, 2}, Case{"easy", 100, false, 1},
                 // Flat anime art at "easy" pays (0.65 + 0.45 x 5) per unit of penalty.
                 Case{"easy", 0, true, 1}}) {
    Job j = palettedJob({{95, 95, 95}, {97, 97, 97}});
    j.req.difficulty = c.level;
    j.req.strength = c.strength;
    j.req.anime = c.anime;
    Samples s = samplesOf({{{95, 95, 95}, 90}, {{97, 97, 97}, 10}});
    std::vector<int> chosen = chooseSwatches(*j.run, s, {0, 1}, levelStrength(j.req));
    EXPECT_EQ(chosen.size(), c.colours) << c.level << " " << c.strength << " anime " << c.anime;
    EXPECT_EQ(chosen[0], 0);
  }
}

TEST(FitSelect, AccentRescueAtTheEasyAnimeLevel) {
  // A strong red accent of a few cells on a large grey field does not pay for itself, but is kept
  // when a swatch shows it far better than the grey does.
  struct Case {
    bool anime;
    double accentWeight;
    std::array<int, 3> accentSwatch;
    size_t colours;
  };
  const std::array<int, 3> red{220, 30, 30}, dull{160, 110, 110};
  for (Case c : {Case{true, 3, red, 2}, Case{true, 2, red, 1}, Case{true, 3, dull, 1},
                 Case{false, 3, red, 1}}) {
    Job j = palettedJob({{128, 128, 128}, c.accentSwatch});
    j.req.difficulty = "easy";
    j.req.strength = 100;
    j.req.anime = c.anime;
    Samples s = samplesOf({{{128, 128, 128}, 5000}, {red, c.accentWeight}});
    std::vector<int> chosen = chooseSwatches(*j.run, s, {0, 1}, levelStrength(j.req));
    EXPECT_EQ(chosen.size(), c.colours) << c.anime << " " << c.accentWeight << " " << c.accentSwatch[0];
  }
}

TEST(FitSelect, LloydMovesACentreToTheSwatchThatFitsItsGroup) {
  // Greedy takes 100 first (least total over both samples), then 60; the group of 100 is the sample
  // at 110 alone, which 110 fits better, so 110 replaces 100 in the same position.
  Job j = palettedJob({{100, 100, 100}, {60, 60, 60}, {110, 110, 110}});
  Samples s = samplesOf({{{60, 60, 60}, 10}, {{110, 110, 110}, 10}, {{85, 85, 85}, 1}});
  j.req.maxColors = 2;
  std::vector<int> chosen = chooseSwatches(*j.run, s, {0, 1, 2}, 0);
  EXPECT_EQ(chosen, plainChoose(*j.run, s, {0, 1, 2}, 0));
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(std::count(chosen.begin(), chosen.end(), 2), 1) << "110 ends up chosen";
}

// ---- The anime mask. ----

TEST(FitAnimeMask, MarksInkAccentsAndBlushButNotMidTones) {
  struct Case {
    const char* what;
    Rgba centre, around;
    bool masked;
  };
  const Rgba skin{230, 180, 160, 255};
  for (Case c : {Case{"dark ink dot", {20, 20, 20, 255}, {250, 250, 250, 255}, true},
                 Case{"light highlight", {240, 240, 240, 255}, {100, 100, 100, 255}, true},
                 Case{"mid tone on white", {128, 128, 128, 255}, {250, 250, 250, 255}, false},
                 Case{"dark on dark", {60, 60, 60, 255}, {100, 100, 100, 255}, false},
                 Case{"blush beside skin", {230, 150, 170, 255}, skin, true},
                 Case{"pink away from skin", {230, 150, 170, 255}, {200, 200, 200, 255}, false},
                 Case{"ink among transparent cells", {20, 20, 20, 255}, {250, 250, 250, 0}, false}}) {
    Job j = picture({"aaa", "aca", "aaa"}, {{'a', c.around}, {'c', c.centre}}, kSwatches);
    j.prepare();
    std::vector<uint8_t> mask = animeMask(j.run->buf, j.run->n, *j.run);
    EXPECT_EQ(mask[4], c.masked) << c.what;
  }
}

TEST(FitAnimeMask, SmoothsSkinTowardSimilarSkinNeighbours) {
  // The centre's four neighbours are skin within 42 of it: 0.65 x own + 0.35 x their mean.
  Job j = picture({"aaa", "aca", "aaa"}, {{'a', {210, 160, 140, 255}}, {'c', {200, 150, 130, 255}}},
                  kSwatches);
  j.prepare();
  animeMask(j.run->buf, j.run->n, *j.run);
  EXPECT_EQ(j.run->buf[16], 203.5f);
  EXPECT_EQ(j.run->buf[17], 153.5f);
  EXPECT_EQ(j.run->buf[18], 133.5f);
  EXPECT_EQ(j.run->buf[19], 255.f);
  // A corner's two neighbours equal it, so smoothing leaves it as it is.
  EXPECT_EQ(j.run->buf[0], 210.f);

  // A neighbour more than 42 away (in the sum of channel differences) does not count; one is too few.
  Job far = picture({"aza", "aca", "aza"}, {{'a', {200, 150, 130, 255}}, {'z', {240, 190, 170, 255}},
                                           {'c', {200, 150, 130, 255}}},
                    kSwatches);
  far.prepare();
  animeMask(far.run->buf, far.run->n, *far.run);
  EXPECT_EQ(far.run->buf[16], 200.f);
}

// ---- Boundary sweeps, transition tones and the island merge, on a preset grid. ----

struct Preset {
  Job job;
  CellColours cells;
  std::unique_ptr<CellError> error;
  Preset(const std::vector<std::string>& rows, const std::map<char, Rgba>& colours,
         const std::vector<std::array<int, 3>>& swatches)
      : job(picture(rows, colours, swatches)) {
    job.prepare();
    cells = storeCellColours(*job.run);
    error = std::make_unique<CellError>(CellError{*job.run, cells});
  }
};

// Grey 100 between two greys of 90; swatch 0 is grey 90, swatch 1 grey 100. The centre's own swatch
// fits it exactly; grey 90 costs it 34.14.
const std::map<char, Rgba> kGreys = {{'a', {90, 90, 90, 255}}, {'c', {100, 100, 100, 255}}};
const std::vector<std::array<int, 3>> kGreySwatches = {{90, 90, 90}, {100, 100, 100}};

TEST(FitSweeps, ANeighbourVoteOutweighsASmallError) {
  // Each neighbour 30 away votes 1/(1 + 30/180) = 0.857 (0.684 with protect, /65): the centre moves
  // when 34.14 < weight x 2 votes, weight = level strength x 0.43 (+ 7 with clean).
  struct Case {
    double strength;
    bool protect, clean, masked, moves;
  };
  for (Case c : {Case{45, false, false, false, false}, Case{48, false, false, false, true},
                 Case{55, true, false, false, false}, Case{60, true, false, false, true},
                 Case{40, false, true, false, true}, Case{100, false, false, true, false}}) {
    Preset p({"aacaa"}, kGreys, kGreySwatches);
    p.job.req.protect = c.protect;
    p.job.req.clean = c.clean;
    Grid grid{0, 0, 1, 0, 0};
    std::vector<uint8_t> mask = {0, 0, uint8_t(c.masked), 0, 0};
    sweepBoundaries(grid, *p.job.run, p.cells, *p.error, mask, c.strength);
    EXPECT_EQ(grid, (Grid{0, 0, c.moves ? int16_t(0) : int16_t(1), 0, 0})) << c.strength << " protect " << c.protect << " clean " << c.clean;
  }
}

TEST(FitSweeps, BothSweepsWorkInPlace) {
  // Five cells of grey 90; only the last holds swatch 0 (exact). The forward sweep moves cell 3; the
  // backward sweep then carries the change cell by cell back to the start of the row.
  Preset p({"aaaaa"}, kGreys, kGreySwatches);
  Grid grid{1, 1, 1, 1, 0};
  sweepBoundaries(grid, *p.job.run, p.cells, *p.error, {}, 10);
  EXPECT_EQ(grid, (Grid{0, 0, 0, 0, 0}));
}

TEST(FitTones, ALoneToneTakesANeighbourWithinTolerance) {
  // diff = 34.14; tolerance 5.8 x strength for cartoon, 2.25 x for other looks, + 42 with clean.
  struct Case {
    const char* method;
    double strength;
    bool clean, masked, moves;
  };
  for (Case c : {Case{"cartoon", 5, false, false, false}, Case{"cartoon", 6, false, false, true},
                 Case{"photo", 15, false, false, false}, Case{"photo", 16, false, false, true},
                 Case{"photo", 0, true, false, true}, Case{"cartoon", 100, false, true, false}}) {
    Preset p({"aacaa"}, kGreys, kGreySwatches);
    p.job.req.method = c.method;
    p.job.req.clean = c.clean;
    Grid grid{0, 0, 1, 0, 0};
    std::vector<uint8_t> mask = {0, 0, uint8_t(c.masked), 0, 0};
    resolveTransitionTones(grid, *p.job.run, *p.error, mask, c.strength);
    EXPECT_EQ(grid, (Grid{0, 0, c.moves ? int16_t(0) : int16_t(1), 0, 0})) << c.method << " " << c.strength;
  }
  // A cell with a neighbour of its own value is no lone tone.
  Preset p({"aaccaa"}, kGreys, kGreySwatches);
  Grid grid{0, 0, 1, 1, 0, 0};
  resolveTransitionTones(grid, *p.job.run, *p.error, {}, 100);
  EXPECT_EQ(grid, (Grid{0, 0, 1, 1, 0, 0}));
}

TEST(FitIslands, OneCellIslandMovesExactlyBelowFourTimes55) {
  // The centre (grey 100, exact on swatch 0) among four cells of swatch 1: it moves to swatch 1 when
  // error(centre, 1) - error(centre, 0) < 4 x 55. Swatch 1 runs over greys on both sides of that.
  int moved = 0, kept = 0;
  for (int grey = 100; grey <= 180; ++grey) {
    Preset p({"aaa", "aca", "aaa"}, {{'a', {grey, grey, grey, 255}}, {'c', {100, 100, 100, 255}}},
             {{100, 100, 100}, {grey, grey, grey}});
    Grid grid{1, 1, 1, 1, 0, 1, 1, 1, 1};
    double diff = (*p.error)(4, 1) - (*p.error)(4, 0);
    simplifyIslands(grid, *p.job.run, *p.error, {});
    EXPECT_EQ(grid[4], diff < 220 ? 1 : 0) << "grey " << grey << " diff " << diff;
    (diff < 220 ? moved : kept)++;
  }
  EXPECT_GT(moved, 0);
  EXPECT_GT(kept, 0);
}

TEST(FitIslands, SizeMaskAndBorders) {
  // Grey 100 costs about 55 more on the grey-115 swatch: below 55 x 8 / 4 for a 2 x 2 island.
  const std::map<char, Rgba> colours = {{'a', {115, 115, 115, 255}}, {'c', {100, 100, 100, 255}}};
  const std::vector<std::array<int, 3>> swatches = {{100, 100, 100}, {115, 115, 115}};
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    Grid grid;
    std::vector<uint8_t> mask;
    Grid expected;
  };
  for (const Case& c : std::vector<Case>{
           {"four cells merge", {"aaaa", "acca", "acca", "aaaa"},
            {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1}, {},
            {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
           {"five cells stay", {"aaaa", "acca", "acca", "acaa"},
            {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1}, {},
            {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1}},
           {"a masked cell locks its island", {"aaa", "aca", "aaa"}, {1, 1, 1, 1, 0, 1, 1, 1, 1},
            {0, 0, 0, 0, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 1, 1, 1, 1}},
           {"empty cells neither join nor border", {"   ", " c ", "   "},
            {-1, -1, -1, -1, 0, -1, -1, -1, -1}, {}, {-1, -1, -1, -1, 0, -1, -1, -1, -1}},
       }) {
    Preset p(c.rows, colours, swatches);
    Grid grid = c.grid;
    simplifyIslands(grid, *p.job.run, *p.error, c.mask);
    EXPECT_EQ(grid, c.expected) << c.what;
  }
}

TEST(FitIslands, VisitedCellsAreNotTakenAgain) {
  // Row b a b b b (swatch 0 = a, 1 = b, about 12.6 apart). Cell 0 joins 0; cell 1, whose region
  // does not include the visited cell 0, then joins 1; the region of 1 from cell 2 neither takes
  // cell 1 nor counts it, so it stays as it is.
  const std::map<char, Rgba> colours = {{'a', {100, 100, 100, 255}}, {'b', {104, 104, 104, 255}}};
  Preset p({"babbb"}, colours, {{100, 100, 100}, {104, 104, 104}});
  Grid grid{1, 0, 1, 1, 1};
  simplifyIslands(grid, *p.job.run, *p.error, {});
  EXPECT_EQ(grid, (Grid{0, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace tovel

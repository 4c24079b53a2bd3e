// The direct route: nearest allowed swatch per cell with optional error diffusion, then the
// isolated-cell vote, fringe snapping and the greedy colour merge.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "cell_match.hpp"
#include "passes.hpp"
#include "stores.hpp"

namespace tovel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Tap {
  int dx, dy;
  double weight;
};

// Floyd-Steinberg spreads all of the error; Atkinson six eighths of it and drops the rest.
std::vector<Tap> kernelFor(const std::string& dither) {
  if (dither == "fs") return {{1, 0, 7.0 / 16}, {-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16}};
  if (dither == "at")
    return {{1, 0, 1.0 / 8}, {2, 0, 1.0 / 8}, {-1, 1, 1.0 / 8}, {0, 1, 1.0 / 8}, {1, 1, 1.0 / 8}, {0, 2, 1.0 / 8}};
  return {};
}

double distance(const Run& run, int a, int b) {
  const Lab &x = run.labs[a], &y = run.labs[b];
  double dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
  return dL * dL + da * da + db * db;
}

void nearestWithDiffusion(Run& run, Grid& grid) {
  const Request& req = run.req;
  CellMatcher matcher(run, req.allow, req.method == "photo");
  const std::vector<Tap> kernel = kernelFor(req.dither);
  std::vector<float>& buf = run.buf;
  const int w = run.w, n = run.n;
  for (int i = 0; i < n; ++i) {
    if (buf[4 * i + 3] < opaqueAlpha) continue;
    double col[3];
    int id = matcher.match(&buf[4 * i], col);
    if (id < 0) continue;
    grid[i] = static_cast<int16_t>(id);
    if (kernel.empty()) continue;
    const std::array<int, 3>& sw = run.rgb[id];
    const double error[3] = {col[0] - sw[0], col[1] - sw[1], col[2] - sw[2]};
    const int column = i % w;
    for (const Tap& t : kernel) {
      int x = column + t.dx;
      int target = i + t.dy * w + t.dx;
      if (x < 0 || x >= w || target >= n) continue;
      float* v = &buf[4 * target];
      for (int k = 0; k < 3; ++k) v[k] = storeF32(v[k] + t.weight * error[k]);
    }
  }
}

// A cell none of whose neighbours shares its value takes the value held by at least three of them.
void isolatedCellVote(const Run& run, Grid& grid) {
  const Grid snap = grid;
  const bool protect = run.req.protect;
  for (int i = 0; i < run.n; ++i) {
    int v = snap[i];
    if (v == -1) continue;
    int values[4], counts[4], kinds = 0;
    bool shared = false;
    run.each(i, [&](int j) {
      int u = snap[j];
      if (u == v) shared = true;
      for (int k = 0; k < kinds; ++k)
        if (values[k] == u) {
          ++counts[k];
          return;
        }
      values[kinds] = u;
      counts[kinds++] = 1;
    });
    if (shared) continue;
    for (int k = 0; k < kinds; ++k) {
      if (counts[k] < 3) continue;
      if (protect && (values[k] == -1 || distance(run, values[k], v) >= 0.03)) continue;
      grid[i] = static_cast<int16_t>(values[k]);
      break;
    }
  }
}

// Small anti-aliased fringes snap to a locally present, better supported colour.
void fringeSnapping(const Run& run, Grid& grid) {
  const Request& req = run.req;
  std::vector<uint32_t> freq(req.palette.size(), 0);
  for (int16_t v : grid)
    if (v >= 0) ++freq[v];
  const Grid snap = grid;
  const double share = req.method == "strong" ? 0.005 : 0.001;
  const double rare = std::max(2.0, std::ceil(run.n * share));
  const double near = req.protect ? 0.045 : 0.11;
  for (int i = 0; i < run.n; ++i) {
    int v = snap[i];
    if (v < 0) continue;
    int similar = 0, target = v;
    double best = kInf;
    int kinds[4], count = 0;
    run.each(i, [&](int j) {
      int u = snap[j];
      if (u == v) ++similar;
      if (u == -1) return;
      bool seen = false;
      for (int k = 0; k < count; ++k) seen = seen || kinds[k] == u;
      if (!seen) kinds[count++] = u;
      if (freq[u] > freq[v]) {
        double d = distance(run, u, v);
        if (d < best) {
          target = u;
          best = d;
        }
      }
    });
    bool isRare = freq[v] <= rare;
    // A lone tone on the segment between two flat regions is a rasterised edge; an accent off it stays.
    if (similar == 0 && isRare && count == 2) {
      int a = kinds[0], b = kinds[1];
      if (std::sqrt(distance(run, v, a)) + std::sqrt(distance(run, v, b)) <
          std::sqrt(distance(run, a, b)) + 0.064)
        grid[i] = static_cast<int16_t>(target);
    }
    if ((similar == 0 && best < 0.028) || (isRare && best < near)) grid[i] = static_cast<int16_t>(target);
  }
}

// Merges the least costly pair first, the cost weighted by the rarer colour's cells.
void greedyMerge(const Run& run, Grid& grid) {
  const Request& req = run.req;
  double threshold = 0;
  if (req.method != "raw") {
    double factor = req.method == "strong" ? 2 : (req.method == "photo" ? 1.2 : 1);
    threshold = req.strength / 1000 * factor;
  }
  if (!(req.maxColors > 0 || threshold > 0)) return;
  const double limit = threshold * threshold;

  // The usage table in order of first appearance.
  std::vector<int> ids;
  std::vector<long> counts;
  std::vector<int> place(req.palette.size(), -1);
  for (int16_t v : grid) {
    if (v < 0) continue;
    if (place[v] < 0) {
      place[v] = static_cast<int>(ids.size());
      ids.push_back(v);
      counts.push_back(0);
    }
    ++counts[place[v]];
  }
  const size_t k = ids.size();
  std::vector<double> dist(k * k);
  for (size_t a = 0; a < k; ++a)
    for (size_t b = 0; b < k; ++b) dist[a * k + b] = distance(run, ids[a], ids[b]);

  std::vector<size_t> table(k);  // places in the usage table, in table order
  for (size_t a = 0; a < k; ++a) table[a] = a;
  std::vector<int> link(req.palette.size(), -1);
  std::vector<uint8_t> gone(k, 0);
  // Within the threshold only near pairs can merge: listed once, in table order, so that unforced
  // rounds visit just those, in the same order as the full scan.
  std::vector<std::vector<size_t>> near;
  while (table.size() > 1) {
    bool forced = req.maxColors > 0 && table.size() > static_cast<size_t>(req.maxColors);
    double least = kInf;
    size_t from = 0, into = 0;
    bool found = false;
    auto consider = [&](size_t x, size_t a, size_t b, double d) {
      if (a == b || counts[a] > counts[b]) return;
      double cost = counts[a] * d;
      if (cost < least) {
        least = cost;
        from = x;
        into = b;
        found = true;
      }
    };
    if (forced) {
      for (size_t x = 0; x < table.size(); ++x)
        for (size_t b : table) consider(x, table[x], b, dist[table[x] * k + b]);
    } else {
      if (near.empty()) {
        near.resize(k);
        for (size_t a = 0; a < k; ++a)
          for (size_t b = 0; b < k; ++b)
            if (b != a && dist[a * k + b] <= limit) near[a].push_back(b);
      }
      for (size_t x = 0; x < table.size(); ++x)
        for (size_t b : near[table[x]])
          if (!gone[b]) consider(x, table[x], b, dist[table[x] * k + b]);
    }
    if (!found) break;
    size_t a = table[from];
    counts[into] += counts[a];
    link[ids[a]] = ids[into];
    gone[a] = 1;
    table.erase(table.begin() + static_cast<std::ptrdiff_t>(from));
  }
  for (int16_t& v : grid) {
    if (v < 0) continue;
    int u = v;
    while (link[u] >= 0) u = link[u];
    v = static_cast<int16_t>(u);
  }
}

}  // namespace

void directRoute(Run& run, Grid& grid) {
  const Request& req = run.req;
  nearestWithDiffusion(run, grid);
  if (req.clean || req.method == "strong") isolatedCellVote(run, grid);
  if (!req.method.empty() && req.method != "raw" && req.dither.empty() && req.strength > 0)
    fringeSnapping(run, grid);
  greedyMerge(run, grid);
}

}  // namespace tovel

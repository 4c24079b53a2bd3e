// The fixed requests of the conversion benchmarks: pictures from a seeded generator (a photo-like
// gradient with noise, a flat cartoon with outlines) against the 291-colour table, for every route
// the benchmarks time. Shared by the native benchmark and the request printer of the wasm benchmark.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anime_face.hpp"
#include "tovel/colour.hpp"
#include "tovel/engine.hpp"

namespace tovel::bench {

// A small xorshift generator: the same pictures on every machine.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed) {}
  double next() {  // -0.5 .. 0.5
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s / 4294967296.0 - 0.5;
  }
};

inline uint8_t byteOf(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::floor(v + 0.5)); }

// A smooth gradient with hills of colour and noise of about +-12, like a photo.
inline std::vector<uint8_t> photoPicture(int side) {
  std::vector<uint8_t> d(static_cast<size_t>(side) * side * 4);
  Noise n(12345);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      double u = static_cast<double>(x) / side, v = static_cast<double>(y) / side;
      size_t i = (static_cast<size_t>(y) * side + x) * 4;
      d[i] = byteOf(60 + 170 * u + 30 * std::sin(9 * v) + 24 * n.next());
      d[i + 1] = byteOf(90 + 120 * v + 40 * std::sin(7 * u + 3 * v) + 24 * n.next());
      d[i + 2] = byteOf(200 - 150 * u * v + 35 * std::cos(11 * u) + 24 * n.next());
      d[i + 3] = 255;
    }
  return d;
}

// Flat shapes in a few colours, each with a dark outline about one cell wide, on a light backdrop.
inline std::vector<uint8_t> cartoonPicture(int side) {
  static const uint8_t fills[][3] = {{235, 70, 60}, {250, 205, 70}, {70, 140, 220}, {90, 185, 100}, {245, 195, 175}};
  std::vector<uint8_t> d(static_cast<size_t>(side) * side * 4);
  const double s = side;
  struct Disc {
    double x, y, r;
  } discs[] = {{0.35 * s, 0.4 * s, 0.22 * s}, {0.68 * s, 0.55 * s, 0.2 * s}, {0.5 * s, 0.78 * s, 0.14 * s},
               {0.25 * s, 0.75 * s, 0.1 * s}, {0.75 * s, 0.22 * s, 0.12 * s}};
  const double edge = std::max(0.6, s / 100);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint8_t* c = nullptr;
      uint8_t backdrop[3] = {248, 246, 240}, ink[3] = {28, 24, 30};
      c = backdrop;
      for (int k = 0; k < 5; ++k) {  // later discs lie on top
        double dist = std::hypot(x + 0.5 - discs[k].x, y + 0.5 - discs[k].y);
        if (dist < discs[k].r) c = fills[k];
        if (std::fabs(dist - discs[k].r) < edge) c = ink;
      }
      size_t i = (static_cast<size_t>(y) * side + x) * 4;
      d[i] = c[0];
      d[i + 1] = c[1];
      d[i + 2] = c[2];
      d[i + 3] = 255;
    }
  return d;
}

struct Case {
  std::string name;
  Request request;
};

inline Request baseRequest(const std::vector<uint8_t>& data, int side) {
  Request r;
  r.w = r.h = side;
  r.data = data;
  r.palette = *builtinTable("MARD 291");
  for (int i = 0; i < static_cast<int>(r.palette.size()); ++i) r.allow.push_back(i);
  r.contrast = 0;
  r.bright = 0;
  return r;
}

// Every benchmark request at one side length.
inline std::vector<Case> cases(int side) {
  const std::vector<uint8_t> photo = photoPicture(side), cartoon = cartoonPicture(side);
  const std::string at = "/" + std::to_string(side);
  std::vector<Case> out;
  for (const char* dither : {"", "fs", "at"})
    for (int cartoonish = 0; cartoonish < 2; ++cartoonish) {
      Request r = baseRequest(cartoonish ? cartoon : photo, side);
      r.method = "raw";
      r.dither = dither;
      out.push_back({std::string("direct/") + (*dither ? dither : "none") + (cartoonish ? "/cartoon" : "/photo") + at, r});
    }
  for (const char* method : {"cartoon", "photo"})
    for (const char* level : {"easy", "", "detail"}) {
      const bool isCartoon = std::string(method) == "cartoon";
      Request r = baseRequest(isCartoon ? cartoon : photo, side);
      r.method = method;
      r.difficulty = level;
      r.maxColors = isCartoon ? 24 : 36;
      r.strength = 30;
      r.protect = isCartoon;
      r.clean = true;
      out.push_back({std::string("fit/") + method + "/" + (*level ? level : "mid") + at, r});
    }
  // The easy anime chain: a synthetic face with its thin-stroke map, outlines protected.
  const fixtures::AnimeFace face = fixtures::animeFace(side, side);
  Request anime = baseRequest(face.data, side);
  anime.method = "cartoon";
  anime.anime = true;
  anime.difficulty = "easy";
  anime.protect = true;
  anime.strokes = face.strokes;
  out.push_back({"fit/anime-easy" + at, anime});
  Request cap = baseRequest(photo, side);
  cap.method = "cartoon";
  cap.maxColors = 291;
  cap.strength = 0;
  out.push_back({"fit/cap291-strength0" + at, cap});
  return out;
}

inline const int sides[] = {52, 200, 500};

}  // namespace tovel::bench

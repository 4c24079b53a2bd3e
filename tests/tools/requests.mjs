// A fixed variety of conversion requests for comparing builds: every look, level, dither, removal,
// profile and cap, pictures of several kinds and sizes, several palettes and allow lists.
// Everything comes from a seeded generator, so the same requests come out on every run.

export function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));

// RGBA bytes of a w x h picture of one kind.
export function picture(kind, w, h, rand) {
  const d = new Array(w * h * 4).fill(255);
  const put = (i, r, g, b, a = 255) => { d[4 * i] = clamp(r); d[4 * i + 1] = clamp(g); d[4 * i + 2] = clamp(b); d[4 * i + 3] = a; };
  const cx = w / 2, cy = h / 2, rad = Math.min(w, h) / 3;
  const hues = [[230, 60, 50], [40, 120, 220], [250, 210, 60], [60, 170, 90], [240, 190, 170]];
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
    const i = y * w + x, n = () => (rand() - 0.5) * 24;
    const dist = Math.hypot(x - cx, y - cy);
    switch (kind) {
      case 'photo':
        put(i, 255 * x / w + n(), 255 * y / h + n(), 128 + 80 * Math.sin((x + y) / 5) + n());
        break;
      case 'cartoon': {
        const edge = Math.abs(dist - rad) < 0.8 || x === Math.floor(w / 4);
        const c = edge ? [20, 20, 25] : dist < rad ? hues[(x >> 3) % 5] : [250, 250, 245];
        put(i, c[0], c[1], c[2]);
        break;
      }
      case 'anime': {
        const outline = Math.abs(dist - rad) < 0.6;
        const eye = Math.hypot(x - cx + rad / 3, y - cy + rad / 4) < rad / 6 || Math.hypot(x - cx - rad / 3, y - cy + rad / 4) < rad / 6;
        const c = outline ? [35, 25, 30] : eye ? [60, 90, 160] : dist < rad ? [248, 214, 196] : [240, 240, 250];
        put(i, c[0], c[1], c[2]);
        break;
      }
      case 'mono': {
        const g = (x + y) % 7 === 0 ? 15 : 240 - 200 * y / h + n();
        put(i, g, g, g);
        break;
      }
      case 'ink': {
        const line = x === Math.floor(w / 3) || y === Math.floor(h / 2) || Math.abs(x - y) < 1;
        const g = line ? 30 : 246 + n() / 6;
        put(i, g, g, g + (line ? 0 : 3));
        break;
      }
      case 'alpha': {
        const a = dist < rad ? 255 : [0, 60, 104, 109, 130][(x + y) % 5];
        put(i, 200 - x * 3, 90 + y * 2, 140, a);
        break;
      }
      default: { // backdrop: a flat backdrop with a subject, for background removal
        const c = dist < rad ? hues[(y >> 2) % 5] : [200 + n() / 4, 220 + n() / 4, 235];
        put(i, c[0], c[1], c[2]);
      }
    }
  }
  return d;
}

// Area means that differ a little from the point samples, and a sparse stroke map.
function coverageOf(data, rand) {
  return data.map((v, k) => (k % 4 === 3 ? v : clamp(v + (rand() - 0.5) * 10)));
}
function strokesOf(data) {
  const out = [];
  for (let i = 0; i < data.length; i += 4) out.push(data[i] + data[i + 1] + data[i + 2] < 150 ? 1 : 0);
  return out;
}

const pick = (rand, list) => list[Math.floor(rand() * list.length)];

// tables: { key: [[code, hex]...] } of the built-in tables.
export function requests(tables) {
  const rand = rng(20240601);
  const custom = [['K1', '#000000'], ['K2', '#ffffff'], ['K3', '#ff0000'], ['K4', '#FFFFFF'], ['K5', '#7f7f7f'], ['K6', '#2040c0']];
  const palettes = [['MARD 291', tables['MARD 291']], ['MARD 221 · 通用', tables['MARD 221 · 通用']],
    ['COCO 291', tables['COCO 291']], ['DMC 常用色', tables['DMC 常用色']], ['custom', custom]];
  const allowOf = (pal, how) => {
    const all = pal.map((_, i) => i);
    if (how === 'half') return all.filter((i) => i % 2 === 0);
    if (how === 'first') return all.slice(0, 12);
    if (how === 'one') return [Math.floor(pal.length / 2)];
    if (how === 'none') return [];
    return all;
  };
  const out = [];
  const add = (look, extra = {}) => {
    const [palName, palette] = extra.paletteName ? palettes.find((p) => p[0] === extra.paletteName) : pick(rand, palettes);
    const kind = extra.kind || pick(rand, ['photo', 'cartoon', 'anime', 'mono', 'ink', 'alpha', 'backdrop']);
    const [w, h] = extra.size || pick(rand, [[32, 24], [24, 32], [40, 40], [17, 29], [48, 36]]);
    const data = picture(kind, w, h, rand);
    const req = {
      method: look.method, anime: look.anime, difficulty: look.difficulty,
      protect: rand() < 0.5, strength: pick(rand, [0, 30, 55, 100]),
      maxColors: pick(rand, [0, 0, 2, 8, 20, 20, 36, 291]), profile: pick(rand, ['', '', 'face', 'pet']),
      tolerance: pick(rand, [5, 43, 43, 120]), w, h, data, palette,
      allow: allowOf(palette, pick(rand, ['all', 'all', 'all', 'all', 'half', 'first'])),
      dither: look.dither, contrast: pick(rand, [0, 0, 0, -30, 35]), bright: pick(rand, [0, 0, 0, -20, 20.5]),
      remove: rand() < 0.4, clean: rand() < 0.5,
    };
    if (rand() < 0.5) req.coverage = coverageOf(data, rand);
    if (rand() < 0.5) req.strokes = strokesOf(data);
    Object.assign(req, extra.fields || {});
    for (const k of Object.keys(req)) if (req[k] === undefined) delete req[k];
    out.push({ name: `${out.length} ${look.method}/${look.anime ? 'anime' : '-'}/${look.difficulty || 'mid'}/${look.dither || 'none'} ${kind} ${w}x${h} ${palName}`, req });
  };
  // Every look at every level with every dither.
  for (const method of ['cartoon', 'photo', 'strong', 'raw', undefined])
    for (const difficulty of ['', 'easy', 'detail'])
      for (const dither of ['', 'fs', 'at']) add({ method, difficulty, dither });
  // The anime look, and the easy chain on anime and mono pictures with and without protect.
  for (const difficulty of ['', 'easy', 'detail'])
    for (const protect of [true, false])
      for (const kind of ['anime', 'mono', 'ink'])
        add({ method: 'cartoon', anime: kind === 'anime', difficulty, dither: '' }, { kind, fields: { protect, maxColors: pick(rand, [0, 2, 12]) } });
  // A mono picture on neutrals only, so the guard narrows `allow`.
  add({ method: 'cartoon', difficulty: 'easy', dither: '' }, { kind: 'mono', paletteName: 'custom', fields: { allow: [0, 1, 3, 4] } });
  // Removal, profiles and caps on their own.
  for (const tolerance of [5, 43, 120]) add({ method: 'photo', difficulty: '', dither: '' }, { kind: 'backdrop', fields: { remove: true, tolerance } });
  for (const profile of ['face', 'pet']) for (const method of ['photo', 'raw']) add({ method, difficulty: '', dither: '' }, { fields: { profile } });
  for (const maxColors of [1, 2, 5, 36, 291]) add({ method: 'cartoon', difficulty: '', dither: '' }, { paletteName: 'MARD 291', fields: { maxColors, strength: 0 } });
  // Extreme adjustments, and a single allowed colour.
  for (const [contrast, bright] of [[-70, 0], [100, 0], [0, -90], [0, 90], [100, -90]])
    add({ method: pick(rand, ['photo', 'raw', 'cartoon']), difficulty: '', dither: pick(rand, ['', 'fs']) }, { fields: { contrast, bright } });
  add({ method: 'photo', difficulty: '', dither: '' }, { paletteName: 'MARD 291', fields: { allow: [140] } });
  // Shapes at the edges: one cell, one row, one column, an empty allow, an empty picture.
  add({ method: 'cartoon', difficulty: '', dither: '' }, { size: [1, 1] });
  add({ method: 'raw', difficulty: '', dither: 'fs' }, { size: [1, 1] });
  add({ method: 'photo', difficulty: 'detail', dither: '' }, { size: [37, 1], fields: { remove: true } });
  add({ method: 'strong', difficulty: '', dither: 'at' }, { size: [1, 23], fields: { remove: true } });
  add({ method: 'photo', difficulty: '', dither: '' }, { fields: { allow: [] } });
  add({ method: 'cartoon', difficulty: 'easy', dither: '' }, { kind: 'alpha', fields: { data: new Array(20 * 10 * 4).fill(0), w: 20, h: 10, coverage: undefined, strokes: undefined } });
  // The home page's sample request: only the fields it sends.
  const sample = { ...out[0].req };
  out.push({ name: 'sample card', req: { data: sample.data, w: sample.w, h: sample.h, palette: sample.palette, allow: sample.palette.map((_, i) => i), method: 'cartoon', maxColors: 20, strength: 30, protect: true, bright: 0, contrast: 0 } });
  for (const r of out) for (const k of Object.keys(r.req)) if (r.req[k] === undefined) delete r.req[k];
  return out;
}

// Requests the engine must refuse, each with a different first problem.
export function badRequests(good) {
  const base = { ...good };
  delete base.coverage;
  delete base.strokes;
  const patches = [
    { bright: undefined }, { contrast: undefined }, { w: 0 }, { h: 501 }, { w: 2.5 },
    { data: base.data.slice(1) }, { coverage: [1, 2, 3] }, { strokes: [1] }, { allow: [0, 100000] },
    { allow: [3, 1] }, { palette: [['A', '#12345Z']] }, { palette: [['A']] }, { method: 7 }, { anime: 1 },
    { maxColors: -3 }, { maxColors: 2.5 }, { strength: '1' }, { data: base.data.map((v, k) => (k === 5 ? 256 : v)) },
  ];
  return patches.map((p) => {
    const r = { ...base, ...p };
    for (const k of Object.keys(r)) if (r[k] === undefined) delete r[k];
    return r;
  });
}

// areaGrid inputs: sources equal to, smaller than and larger than the grid (whole and fractional
// ratios), transparent parts, and thin ink lines across cells of 4 x 4 pixels.
export function areaInputs() {
  const rand = rng(99);
  const shapes = [
    ['photo', 30, 20, 30, 20], ['cartoon', 13, 9, 20, 15], ['alpha', 97, 61, 23, 17], ['ink', 120, 120, 30, 30],
    ['ink', 160, 96, 40, 24], ['anime', 200, 150, 50, 37], ['mono', 7, 300, 3, 41], ['backdrop', 1, 1, 5, 5],
    ['alpha', 64, 64, 1, 1], ['cartoon', 255, 3, 100, 2],
  ];
  const out = [];
  for (const [kind, width, height, w, h] of shapes)
    for (const strokes of [true, false]) out.push({ data: picture(kind, width, height, rand), width, height, w, h, strokes });
  return out;
}

// Drawings given as colour functions over 0..1 x 0..1, for requests made the way the page makes
// them: the picture at 4 pixels per cell, area means and dark coverage from areaGrid, the stroke
// map from sampleStrokes, and the cell picture point-sampled at each cell's centre.
const sq = (v) => v * v;
const scenes = {
  // A face with thin outlines, a fringe, eyes with glints, blush and a mouth line.
  anime(x, y, px) {
    const ink = [38, 28, 30], line = (x < 0.5 ? 0.2 : 0.7) * px;
    const face = sq((x - 0.5) / 0.32) + sq((y - 0.55) / 0.38), hairTop = sq((x - 0.5) / 0.4) + sq((y - 0.42) / 0.36);
    if (Math.abs(face - 1) * 0.16 < line) return ink;
    if (face < 1) {
      if (y < 0.18 + 0.4 * Math.abs(x - 0.5) && hairTop < 1) return [96, 62, 44];
      for (const ex of [0.38, 0.62]) {
        const eye = sq((x - ex) / 0.06) + sq((y - 0.55) / 0.08);
        if (eye < 1) {
          if (sq((x - ex + 0.02) / 0.015) + sq((y - 0.52) / 0.02) < 1) return [255, 255, 255];
          return eye < 0.45 ? ink : [70, 110, 190];
        }
        if (Math.abs(eye - 1) * 0.03 < line) return ink;
        if (sq((x - ex) / 0.05) + sq((y - 0.66) / 0.025) < 1) return [244, 168, 170];
      }
      if (Math.abs(y - 0.76) < 0.6 * px && Math.abs(x - 0.5) < 0.05) return [150, 60, 70];
      if (y > 0.8) return [170, 168, 166]; // a grey shadow under the chin
      return [250, 222, 204];
    }
    if (hairTop < 1) return [96, 62, 44];
    return [200, 225, 245];
  },
  // A pen drawing on paper: thin lines, a broken outline, hatching and one heavy stroke.
  pen(x, y, px) {
    const paper = [248, 247, 244], ink = [30, 30, 34];
    const ring = Math.abs(Math.hypot(x - 0.45, y - 0.5) - 0.3);
    if (ring < 0.3 * px && Math.sin(Math.atan2(y - 0.5, x - 0.45) * 5) > -0.8) return ink;
    if (Math.abs(y - 0.85) < 0.3 * px && x > 0.1 && x < 0.9) return ink;
    if (x > 0.62 && x < 0.9 && y > 0.15 && y < 0.45 && Math.abs(((x + y) * 40) % 1 - 0.5) < 3 * px) return ink;
    if (Math.abs(x - 0.12) < 0.45 * px && y > 0.1 && y < 0.7) return ink;
    return paper;
  },
  // A pencil sketch in greys: soft shading, dark outlines, white highlights.
  mono(x, y, px) {
    const d = Math.hypot(x - 0.5, y - 0.5);
    if (Math.abs(d - 0.33) < 0.5 * px) return [30, 30, 30];
    if (d < 0.33) { const g = 120 + 110 * (x + y) / 2; return [g, g, g]; }
    if (Math.abs(x - 0.8) < 0.04 && Math.abs(y - 0.2) < 0.04) return [255, 255, 255];
    return [236, 236, 236];
  },
  // Flat cartoon fills with outlines of about one cell and anti-aliased edges.
  cartoon(x, y, px) {
    const d1 = Math.hypot(x - 0.35, y - 0.4), d2 = Math.hypot(x - 0.68, y - 0.6);
    if (Math.abs(d2 - 0.2) < 1.1 * px || Math.abs(d1 - 0.25) < 1.1 * px) return [30, 25, 30];
    if (d2 < 0.2) return [70, 140, 220];
    if (d1 < 0.25) return [235, 70, 60];
    return [250, 246, 236];
  },
};

function render(scene, width, height, w) {
  const data = new Uint8ClampedArray(width * height * 4), px = 1 / w;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const c = scene((x + 0.5) / width, (y + 0.5) / height, px), i = 4 * (y * width + x);
      data[i] = c[0]; data[i + 1] = c[1]; data[i + 2] = c[2]; data[i + 3] = 255;
    }
  return data;
}

// engine: {areaGrid, sampleStrokes} (the builds agree on these, which the comparison checks too).
export function pageRequests(tables, engine) {
  const palette = tables['MARD 291'], allow = palette.map((_, i) => i);
  const out = [];
  for (const [kind, scene] of Object.entries(scenes))
    for (const [w, h] of [[60, 60], [90, 72]]) {
      const width = 4 * w, height = 4 * h, picture = render(scene, width, height, w);
      const coverage = new Uint8Array(w * h);
      const means = engine.areaGrid(picture, width, height, w, h, coverage);
      const data = new Uint8ClampedArray(w * h * 4);
      for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++) data.set(picture.subarray(4 * ((4 * y + 2) * width + 4 * x + 2), 4 * ((4 * y + 2) * width + 4 * x + 2) + 4), 4 * (y * w + x));
      const strokes = coverage.slice(), darkened = data.slice();
      engine.sampleStrokes(darkened, means, strokes, w, h);
      for (const difficulty of ['easy', ''])
        for (const protect of [true, false])
          for (const maxColors of [0, 16]) {
            if (difficulty === '' && maxColors === 0) continue;
            out.push({
              name: `page ${kind} ${w}x${h} ${difficulty || 'mid'} protect=${protect} cap=${maxColors}`,
              req: {
                method: 'cartoon', anime: kind === 'anime', strokes, coverage: means, difficulty, protect, strength: 30,
                maxColors, w, h, data: kind === 'anime' ? darkened : data, palette, allow, contrast: 0, bright: 0, clean: true,
              },
            });
          }
    }
  return out;
}

// A few requests at the largest sizes, where counts, caches and 32-bit sizes of the wasm build
// could show differences that small pictures hide.
export function largeRequests(tables) {
  const rand = rng(500);
  const palette = tables['MARD 291'], allow = palette.map((_, i) => i);
  const photo = picture('photo', 500, 500, rand), cartoon = picture('cartoon', 500, 480, rand);
  const base = { palette, allow, contrast: 0, bright: 0 };
  return [
    { name: 'large direct photo', req: { ...base, method: 'raw', w: 500, h: 500, data: photo } },
    { name: 'large direct fs cartoon', req: { ...base, method: 'strong', dither: 'fs', w: 500, h: 480, data: cartoon, remove: true } },
    { name: 'large direct photo look fs', req: { ...base, method: 'photo', dither: 'fs', strength: 30, protect: true, w: 500, h: 500, data: photo, contrast: 20, bright: -10 } },
    { name: 'large fit photo', req: { ...base, method: 'photo', maxColors: 36, strength: 30, w: 500, h: 500, data: photo, profile: 'face' } },
    { name: 'large fit cap 291', req: { ...base, method: 'cartoon', maxColors: 291, w: 500, h: 480, data: cartoon, clean: true } },
    { name: 'large fit cartoon easy', req: { ...base, method: 'cartoon', difficulty: 'easy', maxColors: 12, protect: true, w: 500, h: 480, data: cartoon, coverage: cartoon } },
  ];
}

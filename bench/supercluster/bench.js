// The points of bench_tag_clustering through supercluster, the web's
// standard point clustering, side by side with our figures.
//
//   node bench.js [results.json]
//
// results.json is Google Benchmark's JSON output of bench_tag_clustering
// (--benchmark_out=results.json --benchmark_out_format=json); without it
// only supercluster's figures are printed. The generator below repeats the
// C++ one step for step (xorshift32, additions and products only), so both
// see the same 120,000 points.

import { readFileSync } from 'node:fs';
import Supercluster from 'supercluster';

const TAGS = 120000;
const CENTER_LAT = 45;

class Points {
  constructor(seed) { this.x = seed >>> 0; }
  u() {
    let x = this.x;
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
    this.x = x;
    return x / 4294967296;
  }
}

function continent() {
  const rng = new Points(0x2545F491);
  const cities = [];
  for (let i = 0; i < 40; ++i) {
    const lat = 25 + 35 * rng.u();
    const lon = -125 + 60 * rng.u();
    cities.push([lat, lon]);
  }
  const out = [];
  for (let i = 0; i < TAGS; ++i) {
    if (rng.u() < 0.7) {
      const c = cities[Math.floor(rng.u() * 40)];
      let a = rng.u(); a += rng.u(); a += rng.u(); a += rng.u();
      let b = rng.u(); b += rng.u(); b += rng.u(); b += rng.u();
      out.push([c[0] + (a - 2) * 0.8, c[1] + (b - 2) * 1.1]);
    } else {
      const lat = 25 + 35 * rng.u();
      const lon = -125 + 60 * rng.u();
      out.push([lat, lon]);
    }
  }
  return out;
}

function oneCell() {
  return Array.from({ length: TAGS }, () => [45.5017, -73.5673]);
}

function radiusKm(zoom, lat) {
  const r = Math.cos(lat * Math.PI / 180) * 156543.03392 / Math.pow(2, zoom) * 64 / 1000;
  return r >= 0.005 ? r : 0.005;
}

function distinctCells(zoom) {
  const r = radiusKm(zoom, CENTER_LAT);
  const cellLat = r / 111;
  const topLat = 30 + 300 * 1.5 * cellLat;
  const widest = r / (111 * Math.cos(topLat * 3.14159265358979323846 / 180));
  const out = [];
  for (let row = 0; row < 300; ++row)
    for (let col = 0; col < 400; ++col)
      out.push([30 + (row + 0.5) * 1.5 * cellLat, -120 + (col + 0.5) * 1.5 * widest]);
  return out;
}

function features(points) {
  return points.map(([lat, lon], i) => ({
    type: 'Feature', properties: { id: i }, geometry: { type: 'Point', coordinates: [lon, lat] },
  }));
}

// Mean milliseconds of fn over at least `minMs` and 5 runs.
function time(fn, minMs = 300) {
  fn();
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (runs < 5 || elapsed < minMs) {
    fn();
    ++runs;
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  }
  return elapsed / runs;
}

// 64 px on 256-px tiles, as our cluster radius; clusters on every zoom the
// map reaches.
const options = { radius: 64, extent: 256, minZoom: 0, maxZoom: 19, minPoints: 2 };
const world = [-180, -85, 180, 85];

const ours = new Map();
if (process.argv[2]) {
  const json = JSON.parse(readFileSync(process.argv[2], 'utf8'));
  for (const b of json.benchmarks) {
    const m = /^BM_Cluster\/(\d)\/(\d+)/.exec(b.name);
    if (m && b.run_type !== 'aggregate') ours.set(`${m[1]}/${m[2]}`, b.real_time);
  }
}

const layouts = [
  { id: 0, name: 'continent', zooms: [4, 8, 13, 16, 19], points: () => continent() },
  { id: 1, name: 'one cell', zooms: [4, 8, 13, 16, 19], points: () => oneCell() },
  { id: 2, name: 'distinct cells', zooms: [10, 13, 16, 19], points: (z) => distinctCells(z) },
];

const rows = [];
for (const layout of layouts) {
  let shared = null;
  for (const zoom of layout.zooms) {
    // The grid depends on the zoom; the other layouts build one index.
    const fresh = layout.id === 2 || !shared;
    if (fresh) {
      const pts = features(layout.points(zoom));
      const index = new Supercluster(options);
      const loadMs = time(() => new Supercluster(options).load(pts), 1000);
      index.load(pts);
      shared = { index, loadMs };
    }
    const queryMs = time(() => shared.index.getClusters(world, zoom));
    const clusters = shared.index.getClusters(world, zoom).length;
    rows.push({ layout: layout.name, key: `${layout.id}/${zoom}`, zoom, clusters, queryMs, loadMs: shared.loadMs });
  }
}

const fmt = (v, w = 9) => (v === undefined ? '-' : v.toFixed(2)).padStart(w);
console.log('120,000 points; times in ms. ours = clusterByRadius (one pass, nothing kept between calls);');
console.log('sc query = supercluster getClusters(world, zoom) on a built index; sc index = load() building all 20 zooms.');
console.log('layout          zoom   ours  sc query  ours/query   sc index  index/ours  sc clusters');
for (const r of rows) {
  const o = ours.get(r.key);
  console.log(
    r.layout.padEnd(15) + String(r.zoom).padStart(4) + fmt(o, 8) + fmt(r.queryMs, 10) +
    (o === undefined ? '-' : (o / r.queryMs).toFixed(1) + 'x').padStart(12) + fmt(r.loadMs, 11) +
    (o === undefined ? '-' : (r.loadMs / o).toFixed(1) + 'x').padStart(12) + String(r.clusters).padStart(13));
}

// povvesk-export's output read by real clients: Khronos's glTF-Validator must report
// no error and no warning, and three.js's GLTFLoader must find every sphere of the
// include file at its centre (centred and turned as the manual page says), with its
// radius and its texture's colour; in the instanced form (--instanced) each centre and
// radius the nearest float to the file's, exactly. The include files are the golden ones and packings
// that the program writes under a frozen clock (povvesk_expect): flat, deep and
// spherical, both dialects, one sphere and 5000. The spheres expected are read from
// the include file here, by a regular expression of this test's own.
//   node export_clients.mjs --export POVVESK_EXPORT --expect POVVESK_EXPECT
//        --faketime LIBFAKETIME --modules NODE_MODULES --data TEST_DATA --scratch DIR
// Exits 0 when all pass, 1 on a failure, 77 (skipped) when the npm packages are not
// installed, saying why.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

const three = path.join(args.modules, "three");
const validatorDir = path.join(args.modules, "gltf-validator");
if (!fs.existsSync(three) || !fs.existsSync(validatorDir)) {
  console.log("SKIPPED: three and gltf-validator are not installed (npm ci --prefix web)");
  process.exit(77);
}
const THREE = await import(pathToFileURL(path.join(three, "build/three.module.js")));
const { GLTFLoader } = await import(pathToFileURL(path.join(three, "examples/jsm/loaders/GLTFLoader.js")));
const validator = createRequire(import.meta.url)(validatorDir);
// three's loader reports the progress of a data: URI (the .gltf's buffer) with the
// browser's ProgressEvent, which node lacks.
globalThis.ProgressEvent ??= class extends Event {
  constructor(type, init = {}) {
    super(type);
    Object.assign(this, init);
  }
};

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? "ok   " : "FAIL ") + what);
}

fs.rmSync(args.scratch, { recursive: true, force: true });
fs.mkdirSync(args.scratch, { recursive: true });

// What the program writes for these answers, then W, with the clock at one second.
function written(name, answers) {
  const file = path.join(args.scratch, name + ".inc");
  execFileSync(args.expect, [file, ...answers.map((a) => "line:" + a), "key:87"], {
    env: {
      ...process.env,
      TZ: "UTC",
      LD_PRELOAD: args.faketime,
      FAKETIME: "2026-12-20 03:14:15",
      FAKETIME_DONT_FAKE_MONOTONIC: "1",
    },
  });
  return file;
}

// The include file's textures and spheres, and its centring translate.
function parse(text) {
  const num = String.raw`(-?[0-9.]+(?:e[-+][0-9]+)?)`;
  const sep = String.raw`,?\s*`;
  const colours = [];
  for (const m of text.matchAll(new RegExp(String.raw`color rgb <${num},${num},${num}>`, "g"))) {
    colours.push([+m[1], +m[2], +m[3]]);
  }
  for (const m of text.matchAll(new RegExp(String.raw`color red ${num} green ${num} blue ${num}`, "g"))) {
    colours.push([+m[1], +m[2], +m[3]]);
  }
  const vec = String.raw`<\s*${num}${sep}${num}${sep}${num}\s*>`;
  const spheres = [];
  for (const m of text.matchAll(new RegExp(String.raw`object \{ VeskObject scale ${vec} translate ${vec} texture \{veskTex(\d+) ?\}`, "g"))) {
    spheres.push({ r: +m[1], at: [+m[4], +m[5], +m[6]], texture: +m[7] - 1 });
  }
  const t = text.match(new RegExp(String.raw`translate ${vec} // Center it`));
  return { colours, spheres, shift: [+t[1], +t[2], +t[3]] };
}

function load(bytes) {
  const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new Promise((resolve, reject) => new GLTFLoader().parse(data, "", resolve, reject));
}

async function exported(name, inc, { out, count, maxBytes, instanced } = {}) {
  const target = out ? path.join(args.scratch, out) : inc.replace(/\.inc$/, ".glb");
  const run = spawnSync(args.export, [...(instanced ? ["--instanced"] : []), inc, ...(out ? [target] : [])],
    { encoding: "utf8" });
  check(run.status === 0, name + ": povvesk-export ends with status 0 " + run.stderr.trim());
  const bytes = fs.readFileSync(target);
  const expected = parse(fs.readFileSync(inc, "latin1"));
  if (count !== undefined) check(expected.spheres.length === count, name + ": the file holds " + count + " spheres");
  if (maxBytes !== undefined) {
    check(bytes.length <= maxBytes, name + ": the export is " + bytes.length + " bytes, within " + maxBytes);
  }

  const report = await validator.validateBytes(new Uint8Array(bytes), { maxIssues: 20 });
  const issues = report.issues;
  check(issues.numErrors === 0 && issues.numWarnings === 0,
    name + ": glTF-Validator " + report.validatorVersion + ": " + issues.numErrors + " errors, " +
      issues.numWarnings + " warnings, " + issues.numInfos + " infos, " + issues.numHints + " hints" +
      (issues.messages.length ? " " + JSON.stringify(issues.messages.slice(0, 3)) : ""));

  const gltf = await load(bytes);
  gltf.scene.updateMatrixWorld(true);
  const found = [];
  let meshes = 0;
  gltf.scene.traverse((o) => {
    if (!o.isMesh) return;
    ++meshes;
    const one = (matrix) => {
      const p = new THREE.Vector3(), q = new THREE.Quaternion(), s = new THREE.Vector3();
      matrix.decompose(p, q, s);
      found.push({ at: p.toArray(), scale: s.toArray(), colour: o.material.color.toArray(), material: o.material.name });
    };
    if (!o.isInstancedMesh) return one(o.matrixWorld);
    const m = new THREE.Matrix4();
    for (let k = 0; k < o.count; ++k) {
      o.getMatrixAt(k, m);
      one(m.premultiply(o.matrixWorld));
    }
  });
  // Instanced, each texture in use is one mesh that draws its spheres in the file's
  // order, the textures in the order the spheres first use them.
  let spheres = expected.spheres;
  if (instanced) {
    const order = [...new Set(spheres.map((e) => e.texture))];
    check(meshes === order.length, name + ": GLTFLoader finds " + meshes + " meshes, one for each of the " + order.length + " textures in use");
    spheres = order.flatMap((t) => spheres.filter((e) => e.texture === t));
  }
  check(found.length === expected.spheres.length,
    name + ": GLTFLoader finds " + found.length + " spheres of the file's " + expected.spheres.length);
  let wrong = [];
  const [sx, sy, sz] = expected.shift;
  spheres.forEach((e, i) => {
    const f = found[i];
    if (!f) return;
    // glTF's X, Y, Z are the file's x, -y, -z after its centring translate; float
    // precision at the screen's sizes is some 1e-5. The instances are floats: each the
    // nearest float to the file's number.
    const want = [e.at[0] + sx, -(e.at[1] + sy), -(e.at[2] + sz)];
    const near = (a, b, tolerance) => Math.abs(a - b) <= tolerance * Math.max(1, Math.abs(b));
    const placed = instanced ? (a, b) => a === Math.fround(b) : near;
    const ok =
      want.every((w, k) => placed(f.at[k], w, 1e-5)) &&
      f.scale.every((v) => placed(v, e.r, 1e-6)) &&
      f.material === "veskTex" + (e.texture + 1) &&
      expected.colours[e.texture].every((c, k) => near(f.colour[k], c, 1e-6));
    if (!ok && wrong.length < 3) wrong.push("sphere " + (i + 1) + (instanced ? " of the instances" : "") + " wants " + JSON.stringify([want, e.r, expected.colours[e.texture]]) + ", has " + JSON.stringify(f));
  });
  check(wrong.length === 0 && found.length > 0 === expected.spheres.length > 0,
    name + ": each sphere at the file's centre, with its radius, texture and colour " + wrong.join("; "));
  return bytes;
}

const cases = [
  ["flat-v2", ["1", "1", "0", "3", "300", "2", "40", "1"], {}],
  ["flat-v1", ["2", "2", "0", "2", "250", "1", "30", "2"], {}],
  ["deep-v1", ["2", "1", "250", "4", "400", "0.5", "25", "3"], {}],
  ["spherical-v2", ["1", "3", "300", "5", "600", "0.5", "40", "1"], {}],
  ["spherical-v1", ["2", "3", "200", "2", "300", "1", "30", "2"], {}],
  ["one-sphere-v1", ["2", "1", "0", "1", "1", "0.01", "75", "1"], { count: 1 }],
  // More textures than spheres: every texture is still a material.
  ["textures-unused-v2", ["1", "1", "0", "9", "4", "5", "75", "1"], { count: 4 }],
  ["5000-spheres-v2", ["1", "1", "300", "7", "5000", "0.01", "75", "1"], { count: 5000, maxBytes: 1.5e6 }],
];
try {
  for (const name of ["worked-2.0", "worked-1.0", "deep-2.0", "deep-1.0"]) {
    const inc = path.join(args.scratch, name + ".inc");
    fs.copyFileSync(path.join(args.data, name + ".inc"), inc);
    await exported(name, inc);
    await exported(name + " as .gltf", inc, { out: name + ".gltf" });
    await exported(name + " instanced", inc, { out: name + "-instanced.glb", instanced: true });
    await exported(name + " instanced as .gltf", inc, { out: name + "-instanced.gltf", instanced: true });
  }
  for (const [name, answers, options] of cases) {
    const inc = written(name, answers);
    await exported(name, inc, options);
    await exported(name + " instanced", inc, { ...options, out: name + "-instanced.glb", instanced: true, maxBytes: undefined });
  }
} catch (e) {
  failures.push(String(e.stack || e));
  console.log("FAIL " + (e.stack || e));
}
console.log(failures.length ? failures.length + " failed" : "all passed");
process.exit(failures.length ? 1 : 0);

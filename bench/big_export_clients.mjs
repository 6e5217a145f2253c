// What real clients make of a large export of povvesk-export: Khronos's glTF-Validator
// (its errors, warnings, infos and hints, and the first messages) and three.js's
// GLTFLoader (the meshes it finds, the spheres they draw, a mesh each or as instances,
// and their extent), each with its time and the process's peak memory afterwards.
//   node big_export_clients.mjs NODE_MODULES FILE.glb
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [modules, file] = process.argv.slice(2).map((p) => path.resolve(p));
const THREE = await import(pathToFileURL(path.join(modules, "three/build/three.module.js")));
const { GLTFLoader } = await import(
  pathToFileURL(path.join(modules, "three/examples/jsm/loaders/GLTFLoader.js")));
const validator = createRequire(import.meta.url)(path.join(modules, "gltf-validator"));

const bytes = fs.readFileSync(file);
const mib = (n) => (n / 1048576).toFixed(1) + " MiB";
console.log(file + ": " + bytes.length + " bytes");

let start = performance.now();
const report = await validator.validateBytes(new Uint8Array(bytes), { maxIssues: 20 });
const i = report.issues;
console.log("glTF-Validator " + report.validatorVersion + ": " + i.numErrors + " errors, " +
  i.numWarnings + " warnings, " + i.numInfos + " infos, " + i.numHints + " hints, " +
  ((performance.now() - start) / 1000).toFixed(1) + " s" +
  (i.messages.length ? "\n  " + i.messages.slice(0, 5).map((m) => m.code + " " + m.pointer + ": " + m.message).join("\n  ") : ""));

start = performance.now();
const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
const gltf = await new Promise((resolve, reject) => new GLTFLoader().parse(data, "", resolve, reject));
gltf.scene.updateMatrixWorld(true);
let meshes = 0, spheres = 0;
const box = new THREE.Box3();
const instance = new THREE.Matrix4();
gltf.scene.traverse((o) => {
  if (!o.isMesh) return;
  ++meshes;
  if (o.isInstancedMesh) {
    for (let k = 0; k < o.count; ++k) {
      o.getMatrixAt(k, instance);
      box.expandByPoint(new THREE.Vector3().setFromMatrixPosition(instance.premultiply(o.matrixWorld)));
    }
    spheres += o.count;
  } else {
    box.expandByPoint(new THREE.Vector3().setFromMatrixPosition(o.matrixWorld));
    ++spheres;
  }
});
console.log("three.js " + THREE.REVISION + " GLTFLoader: " + meshes + " meshes, " + spheres + " spheres, centres from " +
  box.min.toArray().map((v) => v.toFixed(2)) + " to " + box.max.toArray().map((v) => v.toFixed(2)) + ", " +
  ((performance.now() - start) / 1000).toFixed(1) + " s; node's peak resident memory " +
  mib(process.resourceUsage().maxRSS * 1024));

// The page's 3D view and its glTF download, loaded only when asked for after W. The
// glTF comes from povvesk-export itself, built as WebAssembly (export.js), run on the
// page's copy of the include file the program wrote, the view in its instanced form
// (a draw call for each texture, however many spheres); three.js shows it in a WebGL
// canvas, turned with the mouse or a finger (OrbitControls: drag to orbit, wheel or
// pinch to zoom, right button or two fingers to pan).
import * as THREE from "three";
import { GLTFLoader } from "./loaders/GLTFLoader.js";
import { OrbitControls } from "./controls/OrbitControls.js";
import povveskExport from "./export.js";

let exporter = null;

// The .glb that povvesk-export writes for `bytes`, the include file `name`: with a node
// for each sphere, as the command writes it by default (the download), or with
// `instanced`, as `povvesk-export --instanced` does, one node for each texture drawing
// its spheres as instances (the view). Throws with the command's message when it cannot
// read the file.
export async function exportGlb(name, bytes, { instanced = false } = {}) {
  const said = [];
  exporter = exporter || (await povveskExport({ print: (t) => said.push(t), printErr: (t) => said.push(t) }));
  const out = name.replace(/\.inc$/, "") + ".glb";
  exporter.FS.writeFile(name, bytes);
  const status = exporter.ccall("povvesk_export_page", "number", ["string", "number"], [name, instanced ? 1 : 0]);
  exporter.FS.unlink(name);
  if (status !== 0) throw new Error(said.join("\n"));
  const glb = exporter.FS.readFile(out);
  exporter.FS.unlink(out);
  return { name: out, glb: glb, message: said.join("\n") };
}

// The spheres in the glTF's scene: each InstancedMesh (the instanced form, one for
// each texture, which three.js's loader makes from EXT_mesh_gpu_instancing) draws its
// count of them in one call; a plain mesh is one sphere.
function counted(scene) {
  let spheres = 0, meshes = 0;
  scene.traverse((o) => {
    if (!o.isMesh) return;
    meshes += 1;
    spheres += o.isInstancedMesh ? o.count : 1;
  });
  return { spheres, meshes };
}

// How many triangles the view draws at most with the export's own sphere (12 288
// triangles) for every sphere: past that, a sphere small on the screen is drawn with a
// coarser one, so that a large packing still turns at a few frames a second in
// software. Each sphere gets the coarsest icosphere (20 to 5120 triangles) whose edges
// are at most 3 pixels long with the view zoomed in four times; one larger than that
// keeps the export's own sphere. Closer than that, a small sphere shows its facets.
const fineTriangles = 12288;
const triangleBudget = 8e6;

function coarsened(root, radius, height) {
  const meshes = [];
  let spheres = 0;
  root.traverse((o) => {
    if (o.isInstancedMesh) meshes.push(o);
    if (o.isMesh) spheres += o.isInstancedMesh ? o.count : 1;
  });
  if (spheres * fineTriangles <= triangleBudget) return;
  // Pixels across half the view's height for a unit at the packing's centre: the
  // bounding sphere fills the height at the start (see show), zoomed in four times.
  const pixels = (4 * height) / 2 / (radius * 1.07);
  const levels = [0, 1, 2, 3, 4].map((detail) => new THREE.IcosahedronGeometry(1, detail));
  const m = new THREE.Matrix4();
  for (const mesh of meshes) {
    const buckets = new Map();
    for (let i = 0; i < mesh.count; ++i) {
      mesh.getMatrixAt(i, m);
      const e = m.elements;
      const across = Math.hypot(e[0], e[1], e[2]) * pixels;
      // An icosphere of detail d has edges of about 1.05 / 2^d of its radius.
      const detail = Math.max(0, Math.ceil(Math.log2((1.05 * across) / 3)));
      if (!buckets.has(detail)) buckets.set(detail, []);
      buckets.get(detail).push(i);
    }
    for (const [detail, which] of buckets) {
      const geometry = detail < levels.length ? levels[detail] : mesh.geometry;
      const part = new THREE.InstancedMesh(geometry, mesh.material, which.length);
      which.forEach((i, k) => {
        mesh.getMatrixAt(i, m);
        part.setMatrixAt(k, m);
      });
      part.position.copy(mesh.position);
      part.quaternion.copy(mesh.quaternion);
      part.scale.copy(mesh.scale);
      mesh.parent.add(part);
    }
    mesh.removeFromParent();
  }
}

let shown = null;

// Shows the glTF `glb` (best the instanced form, see exportGlb) in `container`,
// replacing what it showed before.
export async function show(container, glb) {
  close();
  const data = glb.buffer.slice(glb.byteOffset, glb.byteOffset + glb.byteLength);
  const gltf = await new Promise((resolve, reject) => new GLTFLoader().parse(data, "", resolve, reject));
  const root = gltf.scene;
  const { spheres, meshes } = counted(root);

  const scene = new THREE.Scene();
  // The background and lights of the example scenes: dark blue, a light at the
  // camera and one above and to the left.
  scene.background = new THREE.Color(0.02, 0.04, 0.1);
  scene.add(root);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x202030, 1.2));
  const key = new THREE.DirectionalLight(0xffffff, 2.0);
  key.position.set(-1, 1, 1);
  scene.add(key);

  // 4:3, as wide as the page up to 960, and no taller than the window (a phone held
  // either way, a small window): the whole view in sight once scrolled to.
  const size = () => {
    const width = Math.floor(Math.min(container.clientWidth || 960, 960, (window.innerHeight * 4) / 3));
    return [width, Math.round(width * 0.75)];
  };
  const [width, height] = size();
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setSize(width, height);
  renderer.domElement.setAttribute("aria-label", "The packing in 3D: drag to turn it, scroll or pinch to zoom");
  container.appendChild(renderer.domElement);

  // The camera on +Z looking at the packing's middle, far enough back for the whole
  // bounding sphere to fit: glTF's default view, which shows what povvesk-render does.
  const bounds = new THREE.Box3().setFromObject(root);
  const centre = bounds.isEmpty() ? new THREE.Vector3() : bounds.getCenter(new THREE.Vector3());
  const radius = bounds.isEmpty() ? 1 : Math.max(bounds.getSize(new THREE.Vector3()).length() / 2, 1e-3);
  coarsened(root, radius, height * (window.devicePixelRatio || 1));
  const camera = new THREE.PerspectiveCamera(40, width / height, radius / 100, radius * 100);
  const distance = radius / Math.sin(THREE.MathUtils.degToRad(40 / 2));
  camera.position.set(centre.x, centre.y, centre.z + distance);
  camera.lookAt(centre);
  key.position.copy(camera.position).add(new THREE.Vector3(-distance / 2, distance / 2, 0));

  const controls = new OrbitControls(camera, renderer.domElement);
  controls.target.copy(centre);
  controls.update();
  // What is drawn, after the coarser spheres: the meshes and the spheres they draw.
  const drawn = counted(root);
  const state = { frames: 0, spheres, meshes, drawnMeshes: drawn.meshes, drawnSpheres: drawn.spheres };
  const draw = () => {
    renderer.render(scene, camera);
    state.frames += 1;
  };
  controls.addEventListener("change", draw);
  draw();
  const resize = () => {
    const [w, h] = size();
    if (w === renderer.domElement.clientWidth && h === renderer.domElement.clientHeight) return;
    renderer.setSize(w, h);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    draw();
  };
  window.addEventListener("resize", resize);
  shown = { renderer, controls, state, resize };
  window.povvesk3d = state;
  return state;
}

// Takes the 3D view away (the program runs again).
export function close() {
  if (!shown) return;
  window.removeEventListener("resize", shown.resize);
  shown.controls.dispose();
  shown.renderer.dispose();
  shown.renderer.domElement.remove();
  shown = null;
  window.povvesk3d = null;
}

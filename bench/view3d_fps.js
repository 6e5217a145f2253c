// The page's 3D view (web/view3d.js, as built into build-web/page/3d/) with a large
// packing in headless Chromium, software rendering (SwiftShader): how long the view
// takes from the .glb's bytes to its first picture, and the frames a second at which
// it turns, each frame a mouse drag's step sent through the DevTools protocol and the
// picture read back (which waits for it to be drawn).
//   node view3d_fps.js BUILD_WEB CHROMIUM NAME=VIEW.js:FILE.glb...
// Each NAME=VIEW:GLB is measured in a page of its own: VIEW a view3d.js (the built one,
// or an older one to compare with), GLB the packing it shows.
"use strict";

const fs = require("fs");
const path = require("path");
const { inChromium } = require("./in_chromium.js");

const [buildWeb, chromium, ...runs] = process.argv.slice(2);
// POVVESK_FRAMES: how many frames each turn takes (12 by default).
const frames = Number(process.env.POVVESK_FRAMES) || 12;

const page = `<!DOCTYPE html>
<html><body style="margin:0">
<div id="view" style="width:960px"></div>
<script type="importmap">{ "imports": { "three": "./3d/three.module.min.js" } }</script>
<script type="module">
const q = new URLSearchParams(location.search);
const view = await import(q.get("view"));
const bytes = new Uint8Array(await (await fetch(q.get("glb"))).arrayBuffer());
const start = performance.now();
const state = await view.show(document.getElementById("view"), bytes);
window.readBack();
window.povveskShown = { ms: performance.now() - start, spheres: state.spheres };
</script>
<script>
// Reading the canvas back waits until everything asked of it is drawn.
window.readBack = () => {
  const c = document.querySelector("#view canvas");
  const t = document.createElement("canvas");
  t.width = 8;
  t.height = 8;
  const g = t.getContext("2d");
  g.drawImage(c, 0, 0, 8, 8);
  return g.getImageData(0, 0, 8, 8).data[0];
};
</script>
</body></html>`;

(async () => {
  const layOut = (scratch) => {
    const root = path.join(scratch, "root");
    fs.cpSync(path.join(buildWeb, "page", "3d"), path.join(root, "3d"), { recursive: true });
    fs.writeFileSync(path.join(root, "index.html"), page);
    return root;
  };
  const flags = ["--enable-unsafe-swiftshader", "--use-angle=swiftshader"];
  await inChromium(chromium, "view3d-bench", layOut, async (browser, base, root) => {
    for (const [i, run] of runs.entries()) {
      const [name, files] = run.split("=");
      const [view, glb] = files.split(":");
      fs.copyFileSync(view, path.join(root, "3d", "view" + i + ".js"));
      fs.copyFileSync(glb, path.join(root, "packing" + i + ".glb"));
      const tab = await browser.newPage(1000, 800);
      await tab.goto(base + "/?view=./3d/view" + i + ".js&glb=packing" + i + ".glb");
      await tab.waitFor("window.povveskShown !== undefined", 600000, "'still loading'");
      const shown = await tab.evaluate("window.povveskShown");
      const box = await tab.evaluate(
        "(() => { const r = document.querySelector('#view canvas').getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
      const [x, y] = [box[0] + box[2] / 2, box[1] + box[3] / 2];
      const mouse = (type, at, buttons) =>
        tab.send("Input.dispatchMouseEvent", { type, x: at, y, button: "left", buttons, clickCount: 1 });
      await mouse("mousePressed", x, 1);
      await mouse("mouseMoved", x + 2, 1);
      await tab.evaluate("window.readBack()");
      const start = process.hrtime.bigint();
      for (let f = 1; f <= frames; ++f) {
        await mouse("mouseMoved", x + 2 + 6 * f, 1);
        await tab.evaluate("window.readBack()");
      }
      const seconds = Number(process.hrtime.bigint() - start) / 1e9;
      await mouse("mouseReleased", x + 2 + 6 * frames, 0);
      const drawn = await tab.evaluate("window.povvesk3d.frames");
      console.log(name + ": " + shown.spheres + " spheres, " + fs.statSync(glb).size + " bytes; shown in " +
        (shown.ms / 1000).toFixed(2) + " s; turning " + (frames / seconds).toFixed(2) + " frames a second (" +
        frames + " frames in " + seconds.toFixed(2) + " s, " + drawn + " drawn in all)");
      await tab.close();
    }
  }, flags);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

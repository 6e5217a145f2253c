// Times the dense flat generation (5000 spheres, radii 0.01 to 75, seed 1994) on the
// web page's screen in headless Chromium: bench/screen_generation.cpp built for the
// page (build-web/bench-page/), against its native run on the scripted screen; and
// adds up the size of the page's files (build-web/page/).
//   node web_generation.js BUILD_WEB CHROMIUM NATIVE_RESULT [GENERATIONS [CASE]]
// NATIVE_RESULT is the line povvesk_screen_bench --scripted wrote (for the same case).
"use strict";

const fs = require("fs");
const path = require("path");
const { inChromium } = require("./in_chromium.js");

const [buildWeb, chromium, nativeResult, generations, which] = process.argv.slice(2);

(async () => {
  await inChromium(chromium, "web-bench", path.resolve(buildWeb, "bench-page"), async (browser, base) => {
    const page = await browser.newPage(1400, 1100);
    await page.goto(base + "/bench.html?generations=" + (generations || 25) +
      "&case=" + (which || "a_dense_flat"));
    await page.waitFor("window.povveskBenchResult !== undefined", 300000, "'still running'");
    const result = await page.evaluate("window.povveskBenchResult");
    const native = fs.readFileSync(nativeResult, "utf8");
    const median = (line) => Number((line.match(/wall median ([0-9.]+)/) || [])[1]);
    console.log("native " + native.trim());
    console.log("page   " + result.trim().replace(/^detected/, "web"));
    console.log("page / native scripted (medians): " + (median(result) / median(native)).toFixed(2) + "x (at most 2x wanted)");
    const pageDir = path.join(buildWeb, "page");
    let total = 0;
    const sizes = [];
    for (const f of fs.readdirSync(pageDir).sort()) {
      const size = fs.statSync(path.join(pageDir, f)).size;
      total += size;
      sizes.push(f + " " + size);
    }
    console.log("page files: " + sizes.join(", ") + "; " + total + " bytes in all (at most 600 KB wanted)");
  });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

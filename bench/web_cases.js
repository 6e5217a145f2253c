// Times a pass of each case of bench/cases.h on the web page in headless Chromium, as
// a user sees it: from the Return that ends the dialogue (the key's event) to the
// canvas holding the prompt after the redraw ("drawn", at the browser's frame after the
// program handed the page the prompt's frame, "handed over"). Medians of RUNS runs. Each run opens the page afresh with the
// case's settings and seed 1994 in its address and presses Return through the
// dialogue. With the terminal's figures (povvesk_terminal_bench's terminal_case, as
// JSON from --benchmark_out) the two stand side by side.
//   node web_cases.js BUILD_WEB CHROMIUM CASES [RUNS] [TERMINAL_JSON]
// CASES is "name bounds depth spheres min max distribution" a line (povvesk_bench
// --answers for each name). With POVVESK_PROFILE=FOLDER, one more run of each case is
// recorded by the DevTools profiler into FOLDER/CASE.cpuprofile and summed up by
// where its time went.
"use strict";

const fs = require("fs");
const path = require("path");
const { inChromium } = require("./in_chromium.js");
const { shows, prompts, choicePrompt, rowsText } = require("../tests/web/dialogue.js");

const [buildWeb, chromium, casesFile, runsArg, terminalJson] = process.argv.slice(2);
const runs = Number(runsArg || 9);
const profileDir = process.env.POVVESK_PROFILE;

const cases = fs
  .readFileSync(casesFile, "utf8")
  .split("\n")
  .filter((l) => l.trim())
  .map((l) => {
    const [name, bounds, depth, spheres, min, max, distribution] = l.trim().split(/\s+/);
    return { name, bounds, depth, spheres, min, max, distribution };
  });

// The terminal's median milliseconds for each case, from google-benchmark's JSON.
function terminalFigures() {
  if (!terminalJson) return {};
  const figures = {};
  for (const b of JSON.parse(fs.readFileSync(terminalJson, "utf8")).benchmarks) {
    if (b.run_type === "aggregate" && b.aggregate_name === "median" && b.label) figures[b.label] = b.real_time;
  }
  return figures;
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// One pass: the page opened with the case's address, Return through the dialogue, the
// last Return once the program waits for it; the milliseconds to the prompt drawn.
async function onePass(page, base, k, profile) {
  const query =
    "?seed=1994&bounds=" + k.bounds + "&depth=" + k.depth + "&spheres=" + k.spheres + "&min-radius=" + k.min +
    "&max-radius=" + k.max + "&distribution=" + k.distribution;
  await page.goto(base + "/" + query);
  for (let i = 0; i < prompts.length; ++i) {
    await page.waitFor(shows(prompts[i]), 30000, rowsText);
    if (i === prompts.length - 1) {
      await page.waitFor("window.povveskPage && povveskPage.keys.length === 0 && povveskPage.keyWaiter", 30000);
      if (profile) await page.send("Profiler.start");
    }
    await page.key("Enter");
  }
  await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 120000, rowsText);
  const ms = await page.evaluate("povveskPage.drawnAt - povveskPage.keyAt");
  const handed = await page.evaluate("povveskPage.shownAt - povveskPage.keyAt");
  if (profile) {
    const { profile: recorded } = await page.send("Profiler.stop");
    return { ms, handed, recorded };
  }
  return { ms, handed };
}

// Where a profile's time went, by the function that was running (self time), the
// largest first.
function summary(recorded) {
  const byNode = new Map(recorded.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const deltas = recorded.timeDeltas;
  for (let i = 0; i < recorded.samples.length; ++i) {
    const n = byNode.get(recorded.samples[i]);
    const name = n.callFrame.functionName || "(" + (n.callFrame.url.split("/").pop() || "program") + ")";
    self.set(name, (self.get(name) || 0) + (deltas[i + 1] || 0) / 1000);
  }
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  return [...self.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 12)
    .map(([name, ms]) => "    " + ms.toFixed(1).padStart(7) + " ms " + ((100 * ms) / total).toFixed(0).padStart(3) + " % " + name)
    .join("\n");
}

(async () => {
  const terminal = terminalFigures();
  await inChromium(chromium, "web-cases", path.resolve(buildWeb, "page"), async (browser, base) => {
    const page = await browser.newPage(1400, 1100);
    await page.send("Profiler.enable");
    await page.send("Profiler.setSamplingInterval", { interval: 100 });
    console.log("case           handed over     drawn    least   terminal   goal (1.5x or +20 ms)");
    for (const k of cases) {
      const times = [];
      const handed = [];
      for (let r = 0; r < runs; ++r) {
        const one = await onePass(page, base, k, false);
        times.push(one.ms);
        handed.push(one.handed);
      }
      const t = terminal[k.name];
      const goal = t === undefined ? undefined : Math.max(1.5 * t, t + 20);
      const m = median(times);
      console.log(
        k.name.padEnd(14) + (median(handed).toFixed(1) + " ms").padStart(12) + (m.toFixed(1) + " ms").padStart(10) +
          (Math.min(...times).toFixed(1) + " ms").padStart(9) +
          (t === undefined ? "" : (t.toFixed(1) + " ms").padStart(11) + ("under " + goal.toFixed(1) + " ms").padStart(17) +
            (m <= goal ? "  met" : "  NOT met"))
      );
      if (profileDir) {
        const { ms, recorded } = await onePass(page, base, k, true);
        fs.mkdirSync(profileDir, { recursive: true });
        fs.writeFileSync(path.join(profileDir, k.name + ".cpuprofile"), JSON.stringify(recorded));
        console.log("  profiled pass " + ms.toFixed(1) + " ms; self time by function:\n" + summary(recorded));
      }
    }
  });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

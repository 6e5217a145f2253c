// Takes docs/web-page.png: the web page in headless Chromium after the redraw of a
// flat packing, at the prompt for the key.
//   node tools/web_screenshot.js BUILD_WEB/page CHROMIUM OUT.png
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { Browser, serve } = require("../tests/web/cdp.js");
const { rowsText, choicePrompt, answer } = require("../tests/web/dialogue.js");

const [pageDir, chromium, out] = process.argv.slice(2);

(async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "povvesk-shot-"));
  const server = await serve(path.resolve(pageDir));
  const browser = Browser.launch(chromium, path.join(scratch, "profile"));
  try {
    await browser.ready();
    const page = await browser.newPage(720, 540);
    await page.send("Page.addScriptToEvaluateOnNewDocument", { source: "Date.now = () => 1994000;" });
    await page.goto("http://127.0.0.1:" + server.address().port + "/");
    await answer(page, ["1", "1", "0", "3", "400", "2", "60", "1"]);
    await page.waitFor(rowsText + ".includes('" + choicePrompt + "')", 60000, rowsText);
    const shot = await page.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(out, Buffer.from(shot.data, "base64"));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 5 });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

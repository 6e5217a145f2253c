// The settings dialogue as the page shows it: what must show before each answer.
"use strict";

// The 30 text rows the page holds, as one string.
const rowsText = "[...document.getElementById('text').children].map((d) => d.textContent).join('\\n')";

// What shows when each of the eight answers is asked for.
const prompts = [
  /Enter Ray Tracer\n[^]*Choice \[\d+\] :\s*$/,
  /Enter Type of Bounds\n[^]*Choice \[\d+\] :\s*$/,
  /Enter zmax \(depth of region \) \[[^\]]*\] :\s*$/,
  /Enter Number Textures \[\d+\] :\s*$/,
  /Enter Max Spheres \(1-5000\) \[\d+\] :\s*$/,
  /Enter Min Radius \(0\.01-10\) \[[^\]]*\] :\s*$/,
  /Enter Max Radius \(1-100\) \[[^\]]*\] :\s*$/,
  /Enter Distribution Type\n[^]*Choice \[\d+\] :\s*$/,
];
const choicePrompt = "<W>rite <Q>uit <R>edo";

// An expression true in the page when its text matches `pattern`.
function shows(pattern) {
  return rowsText + ".match(" + pattern.toString() + ") !== null";
}

// Types the answers, each when its prompt shows.
async function answer(page, answers) {
  for (let i = 0; i < answers.length; ++i) {
    await page.waitFor(shows(prompts[i]), 30000, rowsText);
    await page.type(answers[i]);
    await page.key("Enter");
  }
}

module.exports = { rowsText, prompts, choicePrompt, shows, answer };

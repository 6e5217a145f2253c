// The command line that the page's address stands for (the file name, the settings
// and the seed), and the address that makes a written packing again.

// The file name the command line would hold.
function fileName(query) {
  const asked = query.get("file");
  if (asked === null) return { name: "vesk.inc", note: "" };
  if (/^[^/\\]+\.inc$/.test(asked) && asked !== ".inc") return { name: asked, note: "" };
  return {
    name: "vesk.inc",
    note: 'The file name "' + asked + '" is not a name ending in .inc without a folder: writing vesk.inc.',
  };
}

// The address's settings and seed, named as the command line's long options without
// their dashes; the program checks their values.
const optionNames = [
  "seed", "ray-tracer", "bounds", "depth", "textures", "spheres", "min-radius", "max-radius", "distribution",
  "palette",
];

// "Watch it grow", ticked by the address's grow; the benchmark's page has none.
const growControl = document.getElementById("grow");
if (growControl) growControl.checked = new URLSearchParams(window.location.search).get("grow") > 0;

// The command line the address stands for: `options` (as "--name=value"), the file
// name and what the page says about the address (`notes`).
export function commandLine() {
  const query = new URLSearchParams(window.location.search);
  const file = fileName(query);
  const options = [];
  const ignored = [];
  for (const [name, value] of query) {
    if (optionNames.includes(name)) options.push("--" + name + "=" + value);
    else if (name !== "file" && name !== "grow") ignored.push(name);
  }
  // "Watch it grow" (ticked by the address's grow): the replay after each placement.
  if (growControl && growControl.checked) {
    options.push("--grow=" + (query.get("grow") > 0 ? query.get("grow") : "5"));
  }
  const notes = file.note ? [file.note] : [];
  if (ignored.length) {
    notes.push("Not a setting of the page, left out: " + ignored.join(", ") + ".");
  }
  return { name: file.name, options: options, notes: notes };
}

// The address that makes the packing just written again: the file name, then the
// options `joined` ("name=value&..." from the program).
export function againAddress(name, joined) {
  const query = new URLSearchParams([["file", name]]);
  for (const pair of joined.split("&")) {
    const at = pair.indexOf("=");
    if (at > 0) query.append(pair.slice(0, at), pair.slice(at + 1));
  }
  return window.location.pathname + "?" + query.toString();
}

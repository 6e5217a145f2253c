// What the page offers after W: the written file as a download (and a link to
// download it again), the link whose address makes the packing again, and the 3D view
// with its .glb download, which load the 3D part (3d/) the first time either is
// pressed; before that the page holds none of it. Nothing leaves the page: the files
// are made in its memory and handed to the browser as downloads.
import { againAddress } from "./address.js";

const message = document.getElementById("message");
const view = document.getElementById("view3d");
let viewer = null;

export function offerFile(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.textContent = "Download " + name + " again";
  link.style.marginLeft = "1em";
  link.style.color = "#5ff";
  message.appendChild(link);
  link.click();
}

// "View in 3D" and "Download .glb" for the include file `name` of `bytes`.
export function offer3d(name, bytes) {
  const load = () => (viewer = viewer || import("./3d/view3d.js"));
  const glb = () => load().then((v) => v.exportGlb(name, bytes));
  const failed = (error) => {
    note.textContent = " " + (error.message || error);
  };
  const button = (label, act) => {
    const b = document.createElement("button");
    b.textContent = label;
    b.addEventListener("click", () => act().catch(failed));
    message.appendChild(b);
    return b;
  };
  button("View in 3D", () =>
    load().then((v) => v.exportGlb(name, bytes, { instanced: true }).then((made) => v.show(view, made.glb)))
      .then(() => view.scrollIntoView())
  );
  button("Download .glb", () =>
    glb().then((made) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([made.glb], { type: "model/gltf-binary" }));
      link.download = made.name;
      link.click();
      note.textContent = " " + made.name + ": " + made.glb.length + " bytes.";
    })
  );
  const note = message.appendChild(document.createElement("span"));
}

// The link whose address makes this packing again: the file name and the options
// `joined` from the program.
export function offerAgain(name, joined) {
  const link = document.createElement("a");
  link.id = "again-link";
  link.href = againAddress(name, joined);
  link.textContent = "This packing again";
  link.style.marginLeft = "1em";
  link.style.color = "#5ff";
  message.appendChild(link);
}

// Closes the 3D view, if it was ever loaded (a new run starts).
export function closeView() {
  if (viewer) viewer.then((v) => v.close());
}

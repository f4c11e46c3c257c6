// Small DOM helpers shared by the page's modules.
import { ltrRuns } from "./text.js";

export const $ = (id) => document.getElementById(id);

// The page's policy refuses style attributes in markup, so markup names these
// values in data attributes and they are set from here once it is in place.
export function applyMarkupStyles(root) {
  for (const el of root.querySelectorAll("[data-rar]")) el.style.setProperty("--rar", el.dataset.rar);
  for (const el of root.querySelectorAll("[data-pct]")) el.style.width = `${Number(el.dataset.pct) || 0}%`;
}

// Plain text in which every left-to-right run keeps its own order inside the
// right-to-left page; the element's text stays exactly the given line.
export function setLineText(el, line) {
  el.replaceChildren(
    ...ltrRuns(line).map((part) => {
      if (!part.ltr) return part.text;
      const run = document.createElement("bdi");
      run.dir = "ltr";
      run.textContent = part.text;
      return run;
    }),
  );
}

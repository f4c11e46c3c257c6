// Small DOM helpers shared by the page's modules.
import { ltrRuns } from "./text.js";

export const $ = (id) => document.getElementById(id);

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

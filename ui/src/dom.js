// Small DOM helpers shared by the page's modules.
import { ltrRuns } from "./text.js";
import { explain } from "./problems.js";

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

// A message line's text and colour class ("good", "bad" or none).
export function setMessage(el, cls, text) {
  el.className = cls ? `msg ${cls}` : "msg";
  setLineText(el, text);
  el.title = text;
}

function techText(tech) {
  const t = document.createElement("span");
  t.className = "tech";
  t.dir = "auto";
  t.textContent = tech;
  return t;
}

// A failure as a sentence a player can act on; the technical text follows
// behind a "פרטים" toggle, or, where nothing can be clicked (the toast), below it.
export function showProblem(el, message, status, { toggle = true } = {}) {
  const { plain, tech } = explain(message, status);
  const line = document.createElement("span");
  line.className = "plain";
  setLineText(line, plain);
  const parts = [line];
  if (tech && toggle) {
    const details = document.createElement("details");
    const summary = document.createElement("summary");
    summary.textContent = "פרטים";
    details.append(summary, techText(tech));
    parts.push(details);
  } else if (tech) {
    parts.push(techText(tech));
  }
  el.replaceChildren(...parts);
  el.title = tech ? `${plain}\n${tech}` : plain;
}

// A failed request's problem in a message line, in the bad colour.
export function showFailure(el, error) {
  el.className = "msg bad";
  showProblem(el, error?.message ?? String(error), error?.status);
}

// One polite announcement for screen readers of something shown without focus.
export function announce(text) {
  const el = $("announce");
  if (!el) return;
  el.textContent = "";
  // a new text node, so that the same words are read again
  setTimeout(() => (el.textContent = text), 50);
}

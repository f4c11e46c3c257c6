// The home page's news and maintenance banner, the sidebar's server lines and
// the hero animation.
import { page } from "./state.js";
import { callServer, unreachable } from "./api.js";
import { maintenanceText, newsHtml, newsOffline, serversLine } from "./home_view.js";
import { frameInterval, makeShapes, pausableClock, shapeElement, shapePose, shapeTransform } from "./hero.js";
import { onPageSwitch } from "./pages.js";
import { $ } from "./dom.js";
import { timers } from "./timers.js";

// Answers false when the server could not be reached or failed itself.
export async function newsStep() {
  let answer;
  try {
    answer = await callServer("GET", "/api/news");
  } catch (e) {
    $("cfDot").className = "dot bad";
    $("cfState").textContent = "שרת: לא זמין";
    // news already shown stays; an empty box says why it is empty
    if (!$("news").hasChildNodes()) $("news").innerHTML = newsOffline;
    return !unreachable(e);
  }
  $("cfDot").className = "dot ok";
  $("cfState").textContent = "שרת: מחובר";
  $("news").innerHTML = newsHtml(answer.news);
  const text = maintenanceText(answer.maintenance);
  const banner = $("maint");
  banner.hidden = text === null;
  if (text !== null) banner.textContent = text;
  return true;
}

export async function statusStep() {
  try {
    const { cls, text } = serversLine((await callServer("GET", "/api/servers")).servers);
    $("gsDot").className = cls;
    $("gsState").textContent = text;
  } catch {
    // the line keeps what it showed
  }
}

// The shapes move a pixel at a time, at most 30 times a second, and only while
// the home page shows in a visible, focused window and no reduced motion is
// asked for.
export function startHero() {
  const box = $("bg");
  const shapes = makeShapes();
  const elements = shapes.map((sh) => shapeElement(document, sh));
  box.replaceChildren(...elements);
  const reduced = matchMedia("(prefers-reduced-motion: reduce)");
  const clock = pausableClock(() => performance.now());
  let focused = document.hasFocus();
  let timer = null;
  const place = () => {
    const W = box.clientWidth;
    const H = box.clientHeight;
    const T = clock.time();
    shapes.forEach((sh, i) => {
      elements[i].style.transform = shapeTransform(shapePose(sh, T, W, H, 1, reduced.matches));
    });
  };
  const moving = () =>
    !reduced.matches && focused && document.visibilityState === "visible" && page.currentPage === "home";
  const update = () => {
    const on = moving();
    clock.running(on);
    clearTimeout(timer);
    timer = on ? setTimeout(update, frameInterval(shapes, box.clientHeight, devicePixelRatio || 1, timers.heroFrame)) : null;
    place();
  };
  window.addEventListener("focus", () => ((focused = true), update()));
  window.addEventListener("blur", () => ((focused = false), update()));
  document.addEventListener("visibilitychange", update);
  reduced.addEventListener("change", update);
  onPageSwitch(update);
  new ResizeObserver(place).observe(box);
  update();
}

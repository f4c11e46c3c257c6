// The home page's news and maintenance banner, the sidebar's server lines and
// the hero animation.
import { page } from "./state.js";
import { callServer, unreachable } from "./api.js";
import { maintenanceText, newsHtml, newsOffline, serversLine } from "./home_view.js";
import { drawShapes, makeShapes } from "./hero.js";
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

export function startHero() {
  const canvas = $("bg");
  const ctx = canvas.getContext("2d");
  const shapes = makeShapes();
  const reduced = matchMedia("(prefers-reduced-motion: reduce)").matches;
  let shownW = -1;
  let shownH = -1;
  const frame = (T) => {
    const dpr = devicePixelRatio || 1;
    if (canvas.clientWidth !== shownW || canvas.clientHeight !== shownH) {
      shownW = canvas.clientWidth;
      shownH = canvas.clientHeight;
      canvas.width = Math.round(shownW * dpr);
      canvas.height = Math.round(shownH * dpr);
    }
    if (ctx) drawShapes(ctx, shapes, T, dpr, reduced);
    if (!reduced && page.currentPage === "home") requestAnimationFrame(frame);
    else setTimeout(() => requestAnimationFrame(frame), timers.heroSlowFrame);
  };
  requestAnimationFrame(frame);
}

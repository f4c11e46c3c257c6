// One toast at a time: a new one replaces the text and restarts its time.
const showFor = 2600;
let hideTimer = 0;

export function showToast(text, bad) {
  const el = document.getElementById("toast");
  el.textContent = text;
  el.className = bad ? "on bad" : "on";
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => {
    el.className = "";
  }, showFor);
}

// Keeps the launcher alive while the window is open and shows what it reports.
const status = document.getElementById("status");

async function showState() {
  try {
    const r = await fetch("/api/state");
    const s = await r.json();
    status.textContent = `לאנצ'ר ${s.launcherVersion} · ${s.installed ? "המשחק מותקן" : "המשחק לא מותקן"}`;
  } catch {
    status.textContent = "אין חיבור ללאנצ'ר";
  }
}

function ping() {
  fetch("/__alive", { method: "POST", headers: { "content-type": "application/json" } }).catch(() => {});
}

showState();
ping();
setInterval(ping, 4000);

// The page's heartbeat, sent from this worker itself: the page's own thread may be kept busy by
// the runtime for seconds, and a hidden tab's timers are slowed down to one a minute.
// The page posts its id and its session's token once ({page, session}); the worker answers with
// {ok} after every heartbeat.
"use strict";

const HEARTBEAT_MS = 5000;
let page = null;
let session = "";

async function beat() {
  let ok = false;
  try {
    const response = await fetch("/heartbeat", {
      method: "POST",
      body: new URLSearchParams({ page }),
      headers: { "X-Swfhelper-Session": session },
      cache: "no-store",
      credentials: "omit",
    });
    ok = response.ok;
  } catch {
    ok = false;
  }
  postMessage({ ok });
}

onmessage = (e) => {
  if (page !== null) return;
  page = String(e.data?.page);
  session = String(e.data?.session ?? "");
  beat();
  setInterval(beat, HEARTBEAT_MS);
};

// The page's heartbeat, sent from this worker itself: the page's own thread may be kept busy by
// the runtime for seconds, and a hidden tab's timers are slowed down to one a minute.
// The page posts its id and its session's token once ({page, session}); the worker answers with
// {ok, ended} after every heartbeat; ended: the program answered that it has ended (HTTP 410),
// and no more heartbeats are sent.
"use strict";

const HEARTBEAT_MS = 5000;
let page = null;
let session = "";
let timer = null;

async function beat() {
  let ok = false;
  let ended = false;
  try {
    const response = await fetch("/heartbeat", {
      method: "POST",
      body: new URLSearchParams({ page }),
      headers: { "X-Swfhelper-Session": session },
      cache: "no-store",
      credentials: "omit",
    });
    ok = response.ok;
    ended = response.status === 410;
  } catch {
    ok = false;
  }
  if (ended) clearInterval(timer);
  postMessage({ ok, ended });
}

onmessage = (e) => {
  if (page !== null) return;
  page = String(e.data?.page);
  session = String(e.data?.session ?? "");
  timer = setInterval(beat, HEARTBEAT_MS);
  beat();
};

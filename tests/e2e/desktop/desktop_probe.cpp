/*
 * Lets an end-to-end test drive the desktop host from inside its page and report a single result
 * line. configure stores the options. On the first load from the app origin, page_loaded injects
 * the test script between a prelude and an epilogue. The prelude hooks the page's IPC replies and
 * events, and the epilogue posts the outcome. handle_message records the first show request; on
 * the posted result it prints one JSON line to stdout and closes the window unless keep_open is
 * set.
 */
#include "desktop_probe.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <wx/webview.h>

#include "host/core/origin.hpp"
#include "host/main_window.hpp"

namespace orlune::host::probe {
namespace {

// Process-wide state shared by the entry points below. g_ran keeps the script from running again
// on a later page load.
Options g_options;
bool g_ran = false;
bool g_show_requested = false;
bool g_shown_before_page_asked = false;

// The harness around the test's script: a private invoke whose replies and events it takes out of
// the page's bridge, a sleep, and the result message. The script is the body of an async function.
constexpr const char* kPrelude = R"js(
(() => {
  const handler = window.webkit.messageHandlers.orlune;
  const post = (name, value) =>
    handler.postMessage('0\nj\n' + JSON.stringify(name) + '\n' + JSON.stringify(value));
  const pending = new Map();
  const listeners = new Set();
  let next = 1e9;
  const probe = {
    events: [],
    sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
    hook() {
      const ipc = window.__ORLUNE_IPC__;
      if (!ipc) return false;
      if (ipc.__probe) return true;
      const reply = ipc.reply.bind(ipc);
      const event = ipc.event.bind(ipc);
      ipc.reply = (env) => {
        const p = pending.get(env.id);
        if (!p) return reply(env);
        pending.delete(env.id);
        if (p.raw) p.resolve(env);
        else if (!env.ok) p.reject(env.error);
        else if (env.fetch)
          fetch(env.fetch)
            .then((r) => (r.ok ? r.text() : Promise.reject(new Error('reply fetch: status ' + r.status))))
            .then((t) => JSON.parse(t))
            .then(p.resolve, p.reject);
        else p.resolve(JSON.parse(env.json));
      };
      ipc.event = (msg) => (listeners.has(msg.id) ? probe.events.push(msg) : event(msg));
      ipc.__probe = true;
      return true;
    },
    send(text) { handler.postMessage(text); },
    // The reply envelope itself, as the host sent it.
    envelope(cmd, args = {}) { return probe.invoke(cmd, args, true); },
    invoke(cmd, args = {}, raw = false) {
      return new Promise((resolve, reject) => {
        const id = next++;
        pending.set(id, { resolve, reject, raw });
        handler.postMessage(id + '\nj\n' + JSON.stringify(cmd) + '\n' + JSON.stringify(args));
      });
    },
    async listen(event) {
      const id = await probe.invoke('plugin:event|listen', { event });
      listeners.add(id);
      return id;
    },
    async until(fn, ms = 15000) {
      for (let t = 0; t < ms; t += 50) {
        const v = await fn();
        if (v) return v;
        await probe.sleep(50);
      }
      throw new Error('timed out waiting');
    },
  };
  window.__probe = probe;
  (async () => {
    await probe.until(() => probe.hook());
)js";

// Closes the async function that the script body sits in. Its resolved value, or its error
// message, is posted as probe:result under id 0, which invoke never uses because its ids start at
// 1e9.
constexpr const char* kEpilogue = R"js(
  })().then(
    (v) => post('probe:result', { ok: true, value: v === undefined ? null : v }),
    (e) => post('probe:result', { ok: false, error: String((e && e.message) || e) }),
  );
})();
)js";

}  // namespace

void configure(Options options) { g_options = std::move(options); }

void page_loaded(MainWindow& window) {
    if (g_ran || g_options.script_path.empty()) return;
    // A load from another origin returns before g_ran is set, so the script still runs on a later
    // load of the app page.
    if (!is_app_origin(window.web_view()->GetCurrentURL().utf8_string())) return;  // not the page yet
    g_ran = true;
    std::ifstream in(g_options.script_path);
    if (!in) {
        std::fprintf(stderr, "orlune-probe: cannot read %s\n", g_options.script_path.c_str());
        window.Close();
        return;
    }
    // Reads the whole file as one string. It is pasted between prelude and epilogue without
    // escaping, as the body of an async function.
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    window.run_script(std::string(kPrelude) + body + kEpilogue);
}

bool handle_message(MainWindow& window, const std::string& name, const Payload& payload, const Responder& respond) {
    if (name == "plugin:window|show" && !g_show_requested) {
        g_show_requested = true;
        // Records whether the window was already visible when the page first asked to show it.
        // Later show requests leave both flags unchanged.
        g_shown_before_page_asked = window.IsShown();
        return false;  // the host shows the window as usual
    }
    if (name != "probe:result") return false;
    Json line = Json::object();
    line["result"] = Json::parse(payload.data);
    line["host"] = {{"showRequested", g_show_requested}, {"shownBeforePageAsked", g_shown_before_page_asked}};
    // Dumps compact one-line output with non-ASCII kept. Invalid UTF-8 is replaced rather than
    // making dump throw.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    respond(Reply::null());
    // The close is deferred to a later event so this handler finishes before the window goes.
    if (!g_options.keep_open) window.CallAfter([&window] { window.Close(); });
    return true;
}

}  // namespace orlune::host::probe

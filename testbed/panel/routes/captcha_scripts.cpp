// The stand-in captcha provider scripts. They keep the real scripts' page contract (the
// reCAPTCHA v2 ".g-recaptcha" div with its data-callback, the v3 grecaptcha.ready/execute pair,
// Turnstile's render with its callbacks and the script's "onload" query) and behave as the
// store's CaptchaScriptMode says.

#include <mutex>

#include "routes/routes.h"

namespace vusk::testbed {

namespace {

// The page scripts compare their mode variable with these exact words, so a change here needs the
// same change in the script texts. The final return covers a value outside the enumerators.
const char* modeName(CaptchaScriptMode mode) {
  switch (mode) {
    case CaptchaScriptMode::Solve:
      return "solve";
    case CaptchaScriptMode::Wait:
      return "wait";
    case CaptchaScriptMode::NeverLoads:
      return "never";
    case CaptchaScriptMode::ReportTwice:
      return "twice";
    case CaptchaScriptMode::Fail:
      return "fail";
  }
  return "solve";
}

// The common part: the mode, the token, the script's own query and the drawn widget.
const char* const kPrelude = R"JS(
  var src = document.currentScript ? document.currentScript.src : '';
  function queryOf(name) {
    var m = new RegExp('[?&]' + name + '=([^&]*)').exec(src);
    return m ? decodeURIComponent(m[1]) : null;
  }
  function drawWidget(el, label, onClick) {
    if (!el) return;
    el.innerHTML = '';
    var box = document.createElement('div');
    box.setAttribute('data-stand-in', 'captcha');
    box.style.cssText = 'width:300px;height:74px;box-sizing:border-box;display:flex;' +
      'align-items:center;gap:12px;padding:0 14px;border:1px solid #d3d3d3;border-radius:4px;' +
      'background:#f9f9f9;color:#222;font:14px sans-serif;cursor:pointer;' +
      'box-shadow:0 0 4px rgba(0,0,0,.08)';
    var tick = document.createElement('div');
    tick.style.cssText = 'width:24px;height:24px;border:2px solid #c1c1c1;border-radius:2px;' +
      'background:#fff;flex:none';
    var text = document.createElement('div');
    text.style.cssText = 'flex:1';
    text.textContent = label;
    var mark = document.createElement('div');
    mark.style.cssText = 'font-size:10px;color:#888;text-align:center';
    mark.textContent = 'stand-in';
    box.appendChild(tick); box.appendChild(text); box.appendChild(mark);
    box.addEventListener('click', function () {
      tick.style.background = '#4caf50';
      tick.style.borderColor = '#4caf50';
      if (onClick) onClick();
    });
    el.appendChild(box);
  }
  function later(f) { setTimeout(f, 30); }
  function deliver(cb) {
    if (typeof cb !== 'function') return;
    cb(token);
    if (mode === 'twice') later(function () { cb(token + '-again'); });
  }
)JS";

// One script serves both generations, told apart by its own query. A render value other than
// "explicit" selects v3: ready calls back after 30 ms, a second time about 30 ms later in mode
// "twice", and execute yields the token or rejects in mode "fail". Otherwise the v2 part fills the
// .g-recaptcha boxes once the document is parsed, looking up callbacks as window globals by
// attribute name. In v2 "wait" delivers on a click, while "twice" sends the token and then the
// token with "-again".
const char* const kRecaptcha = R"JS(
  var render = queryOf('render');
  if (render && render !== 'explicit') {
    window.grecaptcha = {
      ready: function (cb) {
        later(cb);
        if (mode === 'twice') later(function () { later(cb); });
      },
      execute: function (key, options) {
        if (mode === 'fail') return Promise.reject(new Error('stand-in refused'));
        return new Promise(function (resolve) { later(function () { resolve(token); }); });
      }
    };
    return;
  }
  function named(el, attr) { var n = el.getAttribute(attr); return n ? window[n] : null; }
  function renderAll() {
    var boxes = document.querySelectorAll('.g-recaptcha');
    for (var i = 0; i < boxes.length; ++i) {
      var el = boxes[i];
      var done = named(el, 'data-callback');
      var failed = named(el, 'data-error-callback');
      drawWidget(el, "I'm not a robot", mode === 'wait' ? function () { deliver(done); } : null);
      if (mode === 'solve' || mode === 'twice') later(function () { deliver(done); });
      if (mode === 'fail' && typeof failed === 'function') later(failed);
    }
  }
  window.grecaptcha = { render: function () { return 0; }, reset: function () {} };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', renderAll);
  else renderAll();
)JS";

// Nothing is drawn until the page calls render, with a selector or an element. The callback gets
// the token after 30 ms, or on a click in mode "wait"; mode "fail" calls error-callback instead.
// For a script address ending in ?onload=ready, window.ready is called shortly after loading,
// provided it is already defined when the script runs.
const char* const kTurnstile = R"JS(
  window.turnstile = {
    render: function (selector, options) {
      var el = typeof selector === 'string' ? document.querySelector(selector) : selector;
      var done = options.callback;
      drawWidget(el, 'Verify you are human', mode === 'wait' ? function () { deliver(done); } : null);
      if (mode === 'solve' || mode === 'twice') later(function () { deliver(done); });
      if (mode === 'fail' && typeof options['error-callback'] === 'function')
        later(options['error-callback']);
      return 'stand-in-widget';
    },
    reset: function () {}
  };
  var onload = queryOf('onload');
  if (onload && typeof window[onload] === 'function') later(window[onload]);
)JS";

// Makes a single-quoted JavaScript literal. Backslashes and single quotes are escaped; line breaks
// and less-than signs are dropped, so the literal stays on one line but the page receives a token
// without them. For example a'b<c becomes 'a\'bc'.
std::string jsQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    if (c == '\n' || c == '\r' || c == '<') continue;
    out += c;
  }
  return out + "'";
}

}  // namespace

std::optional<HttpStandIn::Answer> captchaScriptRoute(PanelState& s, const std::string& path) {
  const bool recaptcha = path == "/recaptcha/api.js";
  const bool turnstile = path == "/turnstile/v0/api.js";
  // nullopt means the path is not one of the two script addresses, which leaves the caller free to
  // try something else.
  if (!recaptcha && !turnstile) return std::nullopt;
  CaptchaScriptMode mode;
  std::string token;
  {
    // Unlike the table handlers, this function locks the store itself. The mutex is not recursive,
    // so the caller must not hold it. Copying both values lets the body be built after the lock is
    // released.
    std::lock_guard lock(s.mutex);
    mode = s.captchaScriptMode;
    token = s.captchaToken;
  }
  HttpStandIn::Answer a;
  a.contentType = "application/javascript; charset=utf-8";
  // Mode and token are written into the script text, so a cached copy would go on behaving by an
  // earlier setting.
  a.headers["Cache-Control"] = "no-store";
  // The body is a lone comment: the request is answered, yet neither grecaptcha nor turnstile ever
  // appears on the page.
  if (mode == CaptchaScriptMode::NeverLoads) {
    a.body = "/* stand-in: this widget never loads */\n";
    return a;
  }
  // The order counts: deliver in the common part uses mode and token, and the provider part calls
  // queryOf at once, which needs src to be set. The enclosing function keeps these names out of
  // the page's globals and makes the early return in the v3 branch legal.
  a.body = "(function () {\n  var mode = '" + std::string(modeName(mode)) +
           "';\n  var token = " + jsQuoted(token) + ";\n" + kPrelude +
           (recaptcha ? kRecaptcha : kTurnstile) + "})();\n";
  return a;
}

}  // namespace vusk::testbed

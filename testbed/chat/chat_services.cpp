/*
 * Serves small scripts and a page whose faked chat functions report what is called on them back to
 * the server they came from. handle() writes the request's origin and the reporting function into
 * each script; the browser runs it, and its reports return through handle() at /record, where they
 * become the entries that calls() hands out. One mutex guards both the call list and the delay.
 */
#include "testbed/chat/chat_services.h"

#include <httplib.h>

namespace vusk::testbed {

namespace {

// Reports one call to the stand-in that served the script (its origin is written in).
std::string recorder(const std::string& origin) {
  // A report that fails (the engine may still be deciding on the stand-in's certificate) is
  // sent again, so none is lost.
  return "function __rec(e,d){var u='" + origin +
         "/record?e='+encodeURIComponent(e)+'&d='+encodeURIComponent(JSON.stringify(d));"
         "var left=50;function send(){try{fetch(u,{mode:'no-cors'}).catch(function(){"
         "if(--left>0)setTimeout(send,100);});}catch(x){}}send();}";
}

// Shows the chat window: a white box over the whole page with the window's text (once per page).
std::string chatWindow() {
  // The text lands inside a single-quoted JavaScript string without escaping, so kChatWindowText
  // must hold no single quote, backslash or line break. A script that runs before the body exists
  // waits for DOMContentLoaded.
  return std::string(
             "function __window(){if(document.getElementById('stand-in-chat'))return;"
             "var d=document.createElement('div');d.id='stand-in-chat';"
             "d.setAttribute('style','position:fixed;left:0;top:0;right:0;bottom:0;"
             "z-index:9999;background:#ffffff;color:#202020;font:16px sans-serif;padding:24px');"
             "d.textContent='") +
         kChatWindowText +
         "';(document.body||document.documentElement).appendChild(d);}"
         "if(document.body)__window();else document.addEventListener('DOMContentLoaded',__window);";
}

std::string originOf(const HttpStandIn::Incoming& in) {
  std::string host = in.log.header("host");
  if (host.empty()) host = in.listener.host + ":" + std::to_string(in.listener.port);
  return std::string(in.listener.tls ? "https://" : "http://") + host;
}

}  // namespace

ChatServices::ChatServices(std::shared_ptr<TestCa> ca) : HttpStandIn(std::move(ca)) {}
// Stops here rather than leaving it to the base class, because handle() uses members that are gone
// once this destructor has ended.
ChatServices::~ChatServices() { stop(); }

// The delay is written into the page as it is served, so a page already loaded keeps its old one.
void ChatServices::setCrispDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  crispDelay_ = delay;
}

std::vector<ChatCall> ChatServices::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<ChatCall> ChatServices::calls(const std::string& event) const {
  std::vector<ChatCall> out;
  // calls() locks and returns a copy. Holding mutex_ here as well would lock it twice in one
  // thread.
  for (const ChatCall& c : calls())
    if (c.event == event) out.push_back(c);
  return out;
}

void ChatServices::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

HttpStandIn::Answer ChatServices::handle(const Incoming& in) {
  const std::string& path = in.log.path;
  const std::string js = "application/javascript";
  // Tested before any path, so a HEAD for an unknown path also gets 200 and a HEAD for /record
  // adds no call.
  if (in.log.method == "HEAD") return Answer{200, "", "text/plain", {}};
  if (path == "/record") {
    std::lock_guard lock(mutex_);
    // Entries stand in order of arrival. Each report is its own fetch and may be retried 100 ms
    // later, so that can differ from the order of the calls.
    calls_.push_back({in.log.queryValue("e"), in.log.queryValue("d")});
    return Answer{204, "", "text/plain", {{"Access-Control-Allow-Origin", "*"}}};
  }
  if (path == "/robots.txt") return Answer{200, "User-agent: *\n", "text/plain", {}};
  const std::string rec = recorder(originOf(in));
  if (path == "/packs/js/sdk.js") {
    // $chatwoot exists only after run() was called, and the ready event follows 50 ms later, which
    // leaves the page time to add its listener after run() returns.
    return Answer{
        200,
        "(function(){" + rec +
            "window.chatwootSDK={run:function(o){__rec('run',[o.websiteToken,o.baseUrl]);" +
            chatWindow() +
            "window.$chatwoot={toggle:function(a){__rec('toggle',[a]);},"
            "setUser:function(id,u){__rec('setUser',[id,u]);},"
            "setCustomAttributes:function(a){__rec('setCustomAttributes',[a]);}};"
            "setTimeout(function(){window.dispatchEvent(new Event('chatwoot:ready'));},"
            "50);}};})();",
        js,
        {}};
  }
  if (path == "/ss/chat.js") {
    // A function has no JSON form, so push('onReady', f) is reported as ["onReady","handler"], and
    // a missing argument as null.
    return Answer{200,
                  "(function(){" + rec +
                      "var q=function(){};q.push=function(c,a){__rec('ssq',[c,typeof a==="
                      "'function'?'handler':(a===undefined?null:a)]);"
                      "if(c==='onReady'&&typeof a==='function')setTimeout(a,50);};"
                      "window.ssq=q;" +
                      chatWindow() + "})();",
                  js,
                  {}};
  }
  if (path == "/chat/embed/" || path == "/chat/embed") {
    long long delay;
    {
      // Copied under the lock, so the page is built without holding it.
      std::lock_guard lock(mutex_);
      delay = crispDelay_.count();
    }
    // Only the length of the id goes into the page: "abc" is reported as [3]. The id itself thus
    // needs no escaping.
    const std::string site = in.log.queryValue("website_id");
    return Answer{200,
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>chat</title></head>"
                  "<body><div id=\"crisp-chat\">chat</div><script>(function(){" +
                      rec + chatWindow() + "__rec('embed',[" + std::to_string(site.size()) +
                      "]);function make(){window.$crisp={push:function(a){__rec('crisp',a);}};}"
                      "var d=" +
                      std::to_string(delay) +
                      ";if(d>0)setTimeout(make,d);else make();})();</script></body></html>",
                  "text/html; charset=utf-8",
                  {}};
  }
  return Answer{404, "not found", "text/plain", {}};
}

}  // namespace vusk::testbed

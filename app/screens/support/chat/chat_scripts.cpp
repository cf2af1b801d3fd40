/*
 * Builds the texts a support chat's web view runs on: whole HTML pages and JavaScript snippets for
 * Chatwoot, Salesmartly and Crisp. buildChatUserInfo reduces the account data to a few display
 * strings; chatUserAttributes and salesmartlyLoginInfo order them as key and value pairs, and the
 * script builders embed them as JSON. Text is escaped according to where it lands: jsonText for a
 * bare script value, quotedStringEscape inside a quoted script string, htmlEscape in HTML. The
 * functions share no mutable state.
 */
#include "screens/support/chat/chat_scripts.h"

#include <QLocale>
#include <cmath>

#include "foundation/formatting.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"

namespace vusk::screens::support {

namespace {

QString loadingText() {
  return userMessage("loadingCustomerService", "Connecting to support…");
}
QString failedText() {
  return userMessage("loadFailedCheckNetwork", "Loading failed, please check your network");
}
QString timeoutText() {
  return userMessage("loadTimeoutCheckNetwork", "Loading timed out, please check your network");
}

// Month and day are not padded: the third month prints as 3, not 03.
QString ymd(const QDate& d) {
  return QString::number(d.year()) + '/' + QString::number(d.month()) + '/' +
         QString::number(d.day());
}

// %1 is the id of the loading box and must match the div and the getElementById call of the page
// using it. QString::arg leaves the CSS percentages alone because no digit follows them.
const char* kPageHead =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1,maximum-scale=1\">"
    "<style>*{margin:0;padding:0;box-sizing:border-box}"
    "html,body{width:100%;height:100%;background:#f5f5f5}"
    "#%1{position:fixed;top:50%;left:50%;transform:translate(-50%,-50%);color:#999;"
    "font-size:14px;font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',sans-serif;"
    "text-align:center}</style></head><body>";

// Restyles chat frames whose source holds one of `needles` to fill the window.
QString frameObserver(const QString& needles, const QString& extra) {
  // The text must be placed in a function that defines __open, since the observer calls it before
  // __fill. needles is a JavaScript array literal; extra runs for each matching frame, after the
  // frame and its parent are restyled.
  return QStringLiteral(
             "function __fill(){var f=document.getElementsByTagName('iframe');"
             "for(var i=0;i<f.length;i++){var s=(f[i].src||'');var m=false;var n=%1;"
             "for(var j=0;j<n.length;j++){if(s.indexOf(n[j])>=0)m=true;}"
             "if(!m)continue;var st='position:fixed !important;top:0 !important;"
             "left:0 !important;width:100vw !important;height:100vh !important;"
             "max-width:none !important;max-height:none !important;border:none !important;"
             "border-radius:0 !important;z-index:99999 !important;';"
             "f[i].style.cssText=st;if(f[i].parentElement){f[i].parentElement.style.cssText="
             "'position:fixed !important;top:0 !important;left:0 !important;"
             "width:100vw !important;height:100vh !important;z-index:99999 !important;';}"
             "%2}}"
             "try{new MutationObserver(function(){__open();__fill();}).observe(document,"
             "{childList:true,subtree:true,attributes:true});}catch(e){}")
      .arg(needles, extra);
}

}  // namespace

std::optional<QString> firstNonEmptyText(const std::vector<std::optional<QString>>& texts) {
  for (const auto& t : texts)
    if (t && !t->isEmpty()) return t;
  return std::nullopt;
}

QString formatBalanceAmount(double amount) {
  // The isfinite test keeps infinity, which equals its own floor, away from the integer cast.
  // Whole amounts print without decimals; 12.5 becomes "12.50" below and then "12.5".
  if (std::isfinite(amount) && amount == std::floor(amount))
    return QString::number(static_cast<long long>(amount));
  QString s = QString::number(amount, 'f', 2);
  while (s.endsWith('0')) s.chop(1);
  // Reached when rounding gives a whole number: 3.999 becomes "4.00", then "4.", then "4".
  if (s.endsWith('.')) s.chop(1);
  return s;
}

QString remainingTrafficText(std::int64_t used, std::int64_t total) {
  // The result is held between 0 and total: with a total of 100, used 130 gives 0, and used -5
  // gives 100 rather than 105.
  std::int64_t left = total - used;
  if (left < 0) left = 0;
  if (left > total) left = total;
  return QString::fromStdString(formatBytes(left));
}

std::optional<ChatUserInfo> buildChatUserInfo(const ChatUserSources& s) {
  auto text = [](const std::string& v) { return std::optional<QString>(QString::fromStdString(v)); };
  // The user's email wins over the subscription's, and that one over accountEmail. With none of
  // them there is no info at all, even if a plan or balance is known.
  const auto identity = firstNonEmptyText(
      {s.user ? text(s.user->email) : std::nullopt,
       s.subscription ? text(s.subscription->email) : std::nullopt, s.accountEmail});
  if (!identity) return std::nullopt;
  ChatUserInfo info;
  info.identity = *identity;
  if (s.subscription) {
    const DomainSubscription& sub = *s.subscription;
    if (sub.expiredAt && sub.expiredAt->isValid()) info.expiry = ymd(sub.expiredAt->date());
    // Without a plan name this is an empty text, not none, so the functions that read plan also
    // test for emptiness.
    info.plan = QString::fromStdString(sub.planName.value_or(std::string()));
    std::int64_t used = sub.uploadedBytes + sub.downloadedBytes;
    std::int64_t total = sub.transferLimit;
    // The profile's figures replace both numbers together, so used and total come from one source.
    // A pair whose total is below 1 is ignored.
    if (s.profileTraffic && s.profileTraffic->second >= 1) {
      used = s.profileTraffic->first;
      total = s.profileTraffic->second;
    }
    // A total below 1 leaves remaining unset. A used ratio of 0.25 gives (1 - 0.25) * 100 = 75,
    // shown after the amount as "(75.0%)". The clamp limits the share as remainingTrafficText
    // limits the amount.
    if (total >= 1) {
      double share = (1.0 - progressRatio(used, total)) * 100.0;
      share = std::clamp(share, 0.0, 100.0);
      info.remaining = remainingTrafficText(used, total).remove(' ') + QStringLiteral(" (") +
                       QString::number(share, 'f', 1) + QStringLiteral("%)");
    }
  }
  // Independent of the subscription: 1250 cents become 12.5 and print as "¥12.5".
  if (s.user)
    info.balance = QStringLiteral("¥") +
                   formatBalanceAmount(static_cast<double>(s.user->balanceInCents) / 100.0);
  return info;
}

OrderedTexts chatUserAttributes(const ChatUserInfo& info) {
  OrderedTexts out;
  if (info.plan && !info.plan->isEmpty()) out.emplace_back(QStringLiteral("plan"), *info.plan);
  if (info.expiry) out.emplace_back(QStringLiteral("expiry"), *info.expiry);
  if (info.balance) out.emplace_back(QStringLiteral("balance"), *info.balance);
  if (info.remaining) out.emplace_back(QStringLiteral("remaining"), *info.remaining);
  return out;
}

std::optional<OrderedTexts> salesmartlyLoginInfo(const std::optional<ChatUserInfo>& info) {
  if (!info) return std::nullopt;
  // The identity fills all three keys. The known details follow as one description joined by " |
  // "; its key is left out when there are none.
  OrderedTexts m{{QStringLiteral("user_id"), info->identity},
                 {QStringLiteral("user_name"), info->identity},
                 {QStringLiteral("email"), info->identity}};
  QStringList parts;
  if (info->plan && !info->plan->isEmpty()) parts << QStringLiteral("套餐:") + *info->plan;
  if (info->expiry) parts << QStringLiteral("到期:") + *info->expiry;
  if (info->balance) parts << QStringLiteral("余额:") + *info->balance;
  if (info->remaining) parts << QStringLiteral("剩余流量:") + *info->remaining;
  const QString description = parts.join(QStringLiteral(" | "));
  if (!description.isEmpty()) m.emplace_back(QStringLiteral("description"), description);
  return m;
}

// Gives a double-quoted literal that works as JSON and as JavaScript. U+2028 and U+2029 are legal
// in JSON strings but ended the line in older JavaScript engines, so they are escaped. Other
// non-ASCII characters pass unchanged.
QString jsonText(const QString& s) {
  QString out;
  out.reserve(s.size() + 2);
  out += '"';
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    switch (c.unicode()) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      case '\b': out += QLatin1String("\\b"); break;
      case '\f': out += QLatin1String("\\f"); break;
      case 0x2028: out += QLatin1String("\\u2028"); break;
      case 0x2029: out += QLatin1String("\\u2029"); break;
      case '/':
        // "</" would end the inline script element.
        if (i > 0 && s[i - 1] == '<') out += QLatin1String("\\/");
        else out += c;
        break;
      default:
        if (c.unicode() < 0x20)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  out += '"';
  return out;
}

// Pairs keep their order and a repeated key is written twice; an empty map gives "{}".
QString jsonMap(const OrderedTexts& map) {
  QString out = QStringLiteral("{");
  bool first = true;
  for (const auto& [k, v] : map) {
    if (!first) out += ',';
    first = false;
    out += jsonText(k) + ':' + jsonText(v);
  }
  return out + '}';
}

QString quotedStringEscape(const QString& s) {
  QString out = s;
  // Backslashes must go first: done later, this would double the ones that the following
  // replacements add. The text a'b becomes a\'b; the surrounding quotes are up to the caller.
  out.replace('\\', QLatin1String("\\\\"));
  out.replace('\'', QLatin1String("\\'"));
  out.replace('"', QLatin1String("\\\""));
  // Beyond the quotes: nothing may end the string literal or the script element.
  out.replace(QLatin1String("</"), QLatin1String("<\\/"));
  out.replace('\r', QLatin1String("\\r"));
  out.replace('\n', QLatin1String("\\n"));
  out.replace(QChar(0x2028), QLatin1String("\\u2028"));
  out.replace(QChar(0x2029), QLatin1String("\\u2029"));
  return out;
}

// toHtmlEscaped leaves the single quote alone. Replacing it last keeps the ampersand of the new
// entity from being escaped again.
QString htmlEscape(const QString& s) { return s.toHtmlEscaped().replace('\'', "&#39;"); }

// The script does not wait: without window.$chatwoot it returns at once, so it has to run once the
// widget is ready, as in the chatwoot:ready handler of chatwootPageHtml.
QString chatwootUserScript(const std::optional<ChatUserInfo>& info) {
  if (!info) return {};
  const QString id = jsonText(info->identity);
  QString script = QStringLiteral(
                       "(function(){try{if(!window.$chatwoot)return;"
                       "window.$chatwoot.setUser(%1,{email:%1,name:%1});")
                       .arg(id);
  const OrderedTexts attrs = chatUserAttributes(*info);
  if (!attrs.empty())
    script += QStringLiteral("window.$chatwoot.setCustomAttributes(%1);").arg(jsonMap(attrs));
  return script + QStringLiteral("}catch(e){}})();");
}

QString crispUserScript(const std::optional<ChatUserInfo>& info) {
  if (!info) return {};
  const QString id = jsonText(info->identity);
  // Each push has its own try, so one that throws does not stop the others. User text goes in as
  // an argument and pushes is not used as a template afterwards, so a "%1" inside an email stays
  // as it is.
  QString pushes = QStringLiteral(
                       "try{window.$crisp.push(['set','user:email',[%1]]);}catch(e){}"
                       "try{window.$crisp.push(['set','user:nickname',[%1]]);}catch(e){}")
                       .arg(id);
  const OrderedTexts attrs = chatUserAttributes(*info);
  if (!attrs.empty()) {
    QStringList pairs;
    for (const auto& [k, v] : attrs) pairs << '[' + jsonText(k) + ',' + jsonText(v) + ']';
    pushes += QStringLiteral("try{window.$crisp.push(['set','session:data',[[%1]]]);}catch(e){}")
                  .arg(pairs.join(','));
  }
  // apply runs at once and, while Crisp is not ready, again every 300 ms for up to 40 ticks, about
  // 12 seconds. It returns true after its first pass with a ready Crisp, which ends the retries,
  // so the data is pushed once.
  return QStringLiteral(
             "(function(){var left=40;function ready(){return window.$crisp&&"
             "typeof window.$crisp.push==='function';}"
             "function apply(){if(!ready())return false;%1return true;}"
             "if(apply())return;var t=setInterval(function(){"
             "if(apply()||--left<=0)clearInterval(t);},300);})();")
      .arg(pushes);
}

// Meant for a page where Salesmartly is already loaded: without window.ssq the script does nothing
// and does not retry. The login is pushed before the chat is opened.
QString salesmartlyReuseScript(const std::optional<OrderedTexts>& login) {
  QString body;
  if (login)
    body += QStringLiteral("try{ssq.push('setLoginInfo', %1);}catch(e){}").arg(jsonMap(*login));
  body += QStringLiteral("try{ssq.push('chatOpen');}catch(e){}");
  return QStringLiteral("(function(){if(typeof window.ssq!=='function')return;%1})();").arg(body);
}

// Opening is tried every 800 ms for 20 seconds, about 25 times, and once more at the end; a try
// does nothing until $crisp exists. The observer text is added inside the same function, where it
// finds __open.
QString crispOpenScript() {
  return QStringLiteral(
             "(function(){function __open(){try{if(window.$crisp&&"
             "typeof window.$crisp.push==='function'){window.$crisp.push(['do','chat:show']);"
             "window.$crisp.push(['do','chat:open']);}}catch(e){}}"
             "var t=setInterval(__open,800);setTimeout(function(){clearInterval(t);__open();},"
             "20000);") +
         frameObserver(QStringLiteral("['crisp']"), QString()) + QStringLiteral("})();");
}

QString chatwootPageHtml(const QString& baseUrl, const QString& websiteToken,
                         const std::optional<ChatUserInfo>& info) {
  QString user = chatwootUserScript(info);
  user.replace(QLatin1String("</"), QLatin1String("<\\/"));
  QString html = QString::fromLatin1(kPageHead).arg(QStringLiteral("cw_loading"));
  html += QStringLiteral("<div id=\"cw_loading\">") + htmlEscape(loadingText()) +
          QStringLiteral("</div><script>");
  // One arg call fills the five markers in a single pass; chained calls could replace a
  // marker-like "%2" inside an inserted value. BASE_URL and TOKEN have quotes in the template,
  // while FAILED and TIMEOUT get theirs from jsonText. After 20 seconds a box that is still
  // visible shows the timeout text, even over the failure text.
  html += QStringLiteral(
              "(function(){var BASE_URL='%1';var TOKEN='%2';var FAILED=%3;var TIMEOUT=%4;"
              "function box(){return document.getElementById('cw_loading');}"
              "function failed(){var e=box();if(e)e.textContent=FAILED;}"
              "window.addEventListener('chatwoot:ready',function(){if(!window.$chatwoot)return;"
              "try{window.$chatwoot.toggle('open');}catch(e){}%5"
              "var e=box();if(e)e.style.display='none';});"
              "var g=document.createElement('script');g.src=BASE_URL+'/packs/js/sdk.js';"
              "g.defer=true;g.async=true;g.onload=function(){if(window.chatwootSDK){"
              "window.chatwootSDK.run({websiteToken:TOKEN,baseUrl:BASE_URL});}else{failed();}};"
              "g.onerror=failed;var s=document.getElementsByTagName('script')[0];"
              "s.parentNode.insertBefore(g,s);"
              "setTimeout(function(){var e=box();if(e&&e.style.display!=='none')"
              "e.textContent=TIMEOUT;},20000);})();")
              .arg(quotedStringEscape(baseUrl), quotedStringEscape(websiteToken),
                   jsonText(failedText()), jsonText(timeoutText()), user);
  return html + QStringLiteral("</script></body></html>");
}

QString salesmartlyPageHtml(const QString& scriptUrl, const std::optional<OrderedTexts>& login) {
  // With null, the page's apply skips the login.
  const QString loginText = login ? jsonMap(*login) : QStringLiteral("null");
  QString html = QString::fromLatin1(kPageHead).arg(QStringLiteral("ss_loading"));
  html += QStringLiteral("<div id=\"ss_loading\">") + htmlEscape(loadingText()) +
          QStringLiteral("</div><script>");
  // The function opened here is closed only by the last script text below. The setting object is
  // filled before the script element is added, so it exists when that script runs. After loading,
  // the page polls for ssq every 300 ms, sends the login and opens the chat, then repeats both in
  // onReady, which also hides the box.
  html += QStringLiteral(
              "(function(){var SCRIPT_URL='%1';var FAILED=%2;var TIMEOUT=%3;"
              "window.__ssc=window.__ssc||{};window.__ssc.setting={hideIcon:true};"
              "var ss_login=%4;function box(){return document.getElementById('ss_loading');}"
              "function hide(){var e=box();if(e)e.style.display='none';}"
              "function apply(){if(ss_login&&typeof window.ssq==='function'){"
              "try{ssq.push('setLoginInfo',ss_login);}catch(e){}}}"
              "function __open(){}"
              "var g=document.createElement('script');g.id='ss_chat';g.src=SCRIPT_URL;"
              "g.onload=function(){var t=setInterval(function(){"
              "if(typeof window.ssq!=='function')return;clearInterval(t);apply();"
              "try{ssq.push('chatOpen');}catch(e){}"
              "try{ssq.push('onReady',function(){apply();try{ssq.push('chatOpen');}catch(e){}"
              "hide();});}catch(e){}},300);};"
              "g.onerror=function(){var e=box();if(e)e.textContent=FAILED;};"
              "document.head.appendChild(g);")
              .arg(quotedStringEscape(scriptUrl), jsonText(failedText()), jsonText(timeoutText()),
                   loginText);
  // The observer calls __open, which is why the page defines an empty one. hide() removes the
  // loading box once a matching frame is seen, even before onReady.
  html += frameObserver(QStringLiteral("['salesmartly','ssm']"), QStringLiteral("hide();"));
  html += QStringLiteral(
      "setTimeout(function(){var e=box();if(e&&e.style.display!=='none')"
      "e.textContent=TIMEOUT;},20000);})();");
  return html + QStringLiteral("</script></body></html>");
}

// The script's address lands in an HTML attribute, hence htmlEscape rather than a script escape.
// The page polls for ssq every 100 ms; the chat is opened from onReady and again 5 seconds after
// ssq appears, but only onReady hides the loading text.
QString salesmartlyBrowserPageHtml(const QString& scriptUrl) {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
             "html,body{margin:0;width:100%;height:100%;background:#f5f5f5}"
             "#loading{position:fixed;top:50%;left:50%;transform:translate(-50%,-50%);"
             "color:#999;font-size:16px;font-family:-apple-system,BlinkMacSystemFont,"
             "'Segoe UI',sans-serif}</style></head><body><div id=\"loading\">%2</div>"
             "<script id=\"ss_chat\" src=\"%3\"></script><script>"
             "(function(){var t=setInterval(function(){if(typeof window.ssq!=='function')return;"
             "clearInterval(t);try{ssq.push('onReady',function(){try{ssq.push('chatOpen');}"
             "catch(e){}var e=document.getElementById('loading');if(e)e.style.display='none';});"
             "}catch(e){}setTimeout(function(){try{ssq.push('chatOpen');}catch(e){}},5000);},100);"
             "})();</script></body></html>")
      .arg(htmlEscape(userMessage("onlineSupportTitle", "Online Support")),
           htmlEscape(loadingText()), htmlEscape(scriptUrl));
}

// A blank setting falls back to the default address. Only one trailing slash is cut, so a text
// ending in two keeps one.
QString crispBaseUrlOf(const QString& proxyUrl) {
  QString v = proxyUrl.trimmed();
  if (v.isEmpty()) return QString::fromLatin1(board::kCrispDefaultAddress);
  if (v.endsWith('/')) v.chop(1);
  return v;
}

// A null config counts as an empty proxy address and so gives the default.
QString crispBaseUrl(const board::BoardConfig* config) {
  return crispBaseUrlOf(config ? config->fields().crispProxyUrl : QString());
}

}  // namespace vusk::screens::support

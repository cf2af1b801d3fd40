/*
 * Decides whether a url lies on one of the panel's hosts: it gathers the configured entries,
 * reduces them and the url to hosts, and compares those before the scheme is checked.
 */
#include "shell/router/panel_hosts.h"

#include <QSet>

#include "panel/board_config.h"
#include "panel/panel_domains.h"
#include "subscription/app_link_profile.h"

namespace vusk::shell {

QStringList ownPanelHostEntries(const board::BoardConfig& config) {
  QStringList entries = board::allowedPanelDomains(config);
  const auto& parsed = config.parsedConfiguration();
  if (parsed && parsed->subscription)
    for (const board::SubscriptionUrlInfo& info : parsed->subscription->urls) entries << info.url;
  return entries;
}

bool isOwnPanelHost(const QString& url, const QStringList& entries) {
  const std::optional<QString> host = board::hostOfUrlText(url);
  if (!host) return false;
  QSet<QString> hosts;
  // Entries without a readable host are skipped. Hosts are compared whole, so an entry for
  // example.com does not cover a.example.com.
  for (const QString& e : entries)
    if (const auto h = board::hostOfUrlText(e)) hosts.insert(*h);
  if (!hosts.contains(*host)) return false;
  return linkSchemeAllowed(url, entries);
}

bool isOwnPanelHost(const QString& url) {
  const board::BoardConfig* config = board::boardConfigInstance();
  if (!config) return false;
  return isOwnPanelHost(url, ownPanelHostEntries(*config));
}

}  // namespace vusk::shell

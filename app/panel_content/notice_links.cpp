/*
 * Awaits the external opener for a tapped link and treats a refusal and an exception alike, as one
 * error toast.
 */
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "foundation/link_policy.h"
#include "panel_content/notice_body.h"

namespace vusk::content {

QCoro::Task<void> openNoticeLink(QString link, std::function<bool()> stillShown) {
  if (link.isEmpty()) co_return;
  bool opened = false;
  try {
    QCoro::Task<bool> opening = openExternalLink(link);
    opened = co_await std::move(opening);
  } catch (...) {
    opened = false;
  }
  if (opened) co_return;
  // Asked after the await, as the view may have closed meanwhile.
  if (stillShown && !stillShown()) co_return;
  showErrorToast(userMessage("openLinkFailed", "Can't open this link"));
}

}  // namespace vusk::content

#include "panel_api/user_centre/list_pages.h"

#include <QPointer>
#include <cmath>

#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

// ---- pulse ------------------------------------------------------------------------------------

void RefreshPulse::setValue(double v) {
  if (v == value_) return;
  value_ = v;
  emit valueChanged();
}

void RefreshPulse::reset() {
  ++run_;
  setValue(0);
}

QCoro::Task<void> RefreshPulse::finish() {
  const std::shared_ptr<bool> alive = alive_;
  const int run = ++run_;
  const double from = value_;
  const double remaining = 1.0 - from;
  if (remaining > 0.01) {
    const Millis span(static_cast<Millis::rep>(std::lround(remaining * kFullRun.count())));
    const Millis started = clock_.monotonic();
    for (;;) {
      const Millis left = span - (clock_.monotonic() - started);
      if (left <= Millis(0)) break;
      co_await frames_.sleep(clock_, std::min(left, kFrame));
      if (!*alive || run_ != run) co_return;  // destroyed or reset meanwhile
      const double done = static_cast<double>((clock_.monotonic() - started).count()) /
                          static_cast<double>(span.count());
      setValue(std::min(1.0, from + remaining * done));
    }
  }
  setValue(1);
  setValue(0);
  ++cycles_;
  emit cyclesChanged();
}

// ---- list pages -------------------------------------------------------------------------------

ListPageModel::ListPageModel(std::function<QCoro::Task<void>()> reload, Clock& clock,
                             QObject* parent)
    : QObject(parent), reload_(std::move(reload)), pulse_(clock) {
  connect(&pulse_, &RefreshPulse::valueChanged, this, &ListPageModel::refreshPulseChanged);
}

void ListPageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

void ListPageModel::refresh() { refreshNow(); }  // detached: ends by itself

QCoro::Task<void> ListPageModel::refreshNow() {
  QPointer<ListPageModel> self(this);
  pulse_.reset();
  const auto reload = reload_;
  try {
    co_await reload();
  } catch (const std::exception&) {
    // the page shows the holder's error state
  }
  if (!self || !self->shown_) co_return;
  co_await pulse_.finish();
}

namespace {

template <class T>
QCoro::Task<void> reloadHolder(state::Container* container, const state::AsyncDef<T>* def) {
  state::invalidate(*container, *def);
  co_await state::readAsync(*container, *def);
}

QCoro::Task<void> reloadTicket(state::Container* container, std::int64_t id) {
  state::invalidate(*container, getTicketProvider, id);
  co_await state::readAsync(*container, getTicketProvider, id);
}

template <class T>
std::function<QCoro::Task<void>()> reloadOf(state::Container& container,
                                            const state::AsyncDef<T>& def) {
  state::Container* c = &container;
  const state::AsyncDef<T>* d = &def;
  return [c, d]() { return reloadHolder<T>(c, d); };
}

QString failureText(const Msg& what, std::exception_ptr error) {
  return what.text() + QStringLiteral(": ") + friendlyErrorText(error);
}

}  // namespace

ListPageModel* makeOrdersPage(state::Container& container, Clock& clock, QObject* parent) {
  return new ListPageModel(reloadOf(container, getOrdersProvider), clock, parent);
}

ListPageModel* makeTicketListPage(state::Container& container, Clock& clock, QObject* parent) {
  return new ListPageModel(reloadOf(container, getTicketsProvider), clock, parent);
}

// ---- ticket detail ----------------------------------------------------------------------------

TicketDetailPageModel::TicketDetailPageModel(state::Container& container, std::int64_t ticketId,
                                             Clock& clock, QObject* parent)
    : ListPageModel([c = &container, ticketId]() { return reloadTicket(c, ticketId); }, clock,
                    parent),
      container_(container),
      ticketId_(ticketId) {}

void TicketDetailPageModel::setReplyText(const QString& text) {
  if (replyText_ == text) return;
  replyText_ = text;
  emit replyTextChanged();
}

void TicketDetailPageModel::setSending(bool sending) {
  if (sending_ == sending) return;
  sending_ = sending;
  emit sendingChanged();
}

void TicketDetailPageModel::closeTicket() { closeTicketNow(); }  // detached
void TicketDetailPageModel::sendReply() { sendReplyNow(); }      // detached

QCoro::Task<void> TicketDetailPageModel::closeTicketNow() {
  QPointer<TicketDetailPageModel> self(this);
  QPointer<state::Container> container = &container_;
  const std::int64_t id = ticketId_;
  DialogText question{
      userMessage("closeTicketConfirm", "Are you sure you want to close this ticket? You won't be "
                                        "able to reply after closing.")};
  const QString title = userMessage("closeTicket", "Close Ticket");
  const std::optional<QString> confirmLabel = userMessage("confirmClose", "Confirm Close");
  const std::optional<bool> answer =
      co_await showConfirmDialog(std::move(question), title, true, confirmLabel);
  if (answer != true || !container) co_return;
  std::exception_ptr failure;
  bool closedOnPanel = false;
  try {
    PanelServices* services = co_await readPanelSdk(*container);
    closedOnPanel = co_await services->ticketService().closeSupportTicket(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !self->shown() || !container) co_return;
  if (failure) {
    showErrorToast(failureText(Msg{"operationFailed", "Operation failed"}, failure));
    co_return;
  }
  if (!closedOnPanel) co_return;  // refused: the page stays as it is
  self->closed_ = true;
  emit self->closedChanged();
  state::invalidate(*container, getTicketProvider, id);
  showSuccessToast(userMessage("ticketClosedDone", "Ticket closed"));
}

QCoro::Task<void> TicketDetailPageModel::sendReplyNow() {
  QPointer<TicketDetailPageModel> self(this);
  QPointer<state::Container> container = &container_;
  const std::int64_t id = ticketId_;
  const QString text = replyText_.trimmed();
  if (text.isEmpty()) co_return;
  setSending(true);
  std::exception_ptr failure;
  bool sent = false;
  try {
    PanelServices* services = co_await readPanelSdk(*container);
    sent = co_await services->ticketService().replyTicket(id, text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !self->shown() || !container) co_return;
  if (failure) {
    showErrorToast(failureText(Msg{"replyFailed", "Reply failed"}, failure));
  } else if (sent) {
    self->setReplyText(QString());
    state::invalidate(*container, getTicketProvider, id);
    emit self->scrollToEndRequested();
  } else {
    showErrorToast(userMessage("replyFailedRetry", "Reply failed, please try again later"));
  }
  self->setSending(false);
}

}  // namespace vusk::panel_api
